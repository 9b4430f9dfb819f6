#include "decoder/LevelDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "decoder/DecoderState.h"
#include "decoder/MinuteAgreement.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

// A second counts as a mark for the phase from this sureness on.
constexpr float kMarkForPhase = 0.5f;
constexpr float kBurstForPhase = 0.5f;
// The health of the phase: each second's evidence of a mark at the phase,
// bounded, fading over about fifteen seconds; a set needs it this high (a
// clean signal gives about 55, a level wrong a third of the time about 20,
// marks that moved away (the receiver's clock jumped) soon -55).
constexpr float kHealthStep = 4.0f;
constexpr float kHealthFade = 14.0f / 15;
constexpr float kLeastHealth = 5.0f;
constexpr float kExcess = 3.0f;
// The second a set is made in must show the symbol its place asks for (a
// mark, not DCF77's gap; MSF's minute marker in second 0) by this much:
// else a second went in that nobody announced.
constexpr float kApplyGap = 2.0f;
// The set waits at most this many seconds into the minute for a mark.
constexpr int64_t kLastSetSecond = 10;
// How often a sure-looking symbol is wrong all the same (a transmitter's or
// receiver's mark of the other length) is learnt from the minutes decided:
// a prior of one in two hundred, fading over about fifty minutes; no symbol
// counts more than that rate allows.
constexpr double kPriorSymbols = 200, kPriorWrong = 4;
constexpr double kSymbolFade = 0.98;
constexpr float kSureForRate = 3.0f;
// A leap second is told from its absence by the evidence of seconds 59 and
// 60; the announcement (bit 19) makes it likely, its absence unlikely. Below
// kSureLeap nats of their own evidence no set follows at that minute.
constexpr float kAnnouncedPrior = 6.0f;
constexpr float kUnannouncedPrior = -3.0f;
constexpr float kSureLeap = 6.0f;
// Below this many nats of evidence and announcement together, the minutes
// before the leap second are not voted on after it.
constexpr float kSureLeapAtAll = 4.0f;
constexpr float kLeapAnnounced = 0.5f;
// A mark counts as clean when its symbol is this sure.
constexpr float kCleanLlr = 6.0f;
// The newest minutes that must agree with a time before older ones that
// disagree may be left out of the vote.
constexpr int kLeastAgreeing = 2;
// A time leads every rival by this many nats of the bits' calibrated
// evidence (the vote's own threshold), the newest minute with this much of
// its own (the vote's least weight of a minute).
constexpr double kCalibratedLeadNats = 16;
constexpr float kNewestWeight = 12;
constexpr int64_t kMinutesPerDay = 1440;
constexpr MonoNs kPresentGate = 60 * kNsPerMs;
constexpr MonoNs kShortestPresented = 40 * kNsPerMs;

DecodedMinute MinuteOf(const CandidateTime& c) {
  const LegalMinute l = LegalOf(c);
  DecodedMinute d;
  d.minute = static_cast<uint16_t>(l.minute);
  d.hour = static_cast<uint16_t>(l.hour);
  d.day = static_cast<uint16_t>(l.day);
  d.month = static_cast<uint16_t>(l.month);
  d.year = static_cast<uint16_t>(l.year % 100);
  d.weekday = static_cast<uint8_t>(l.weekday);
  d.utc_offset_hours = l.zone;
  return d;
}

// Whether a UTC minute is the first of a month: a leap second may come
// before it, announced or not.
bool MonthBegins(int64_t utc_minute) {
  if (utc_minute % kMinutesPerDay != 0) return false;
  return CivilFromDays(utc_minute / kMinutesPerDay).day == 1;
}

}  // namespace

// The minute of time c, with what the minute received said of itself: its
// verdict, its parity and its announcements.
DecodedMinute LevelDecoder::Retold(const CandidateTime& c, const DecodedMinute& own) const {
  DecodedMinute d = MinuteOf(c);
  d.utc_ns = code_.SecondZeroUtcNs(d);
  d.verdict = own.verdict;
  d.parity_minute = own.parity_minute;
  d.parity_hour = own.parity_hour;
  d.parity_date = own.parity_date;
  d.leap_announced = own.leap_announced;
  d.zone_change_announced = own.zone_change_announced;
  return d;
}

LevelDecoder::LevelDecoder(DecoderStateRecord& state, const TimeCodeFormat& code)
    : state_(state),
      code_(code),
      shape_(ShapeOf(code)),
      phase_(shape_),
      evidence_(shape_),
      frame_(shape_.framing) {
  state_.SyncState = 1;
  for (const SymbolShape& sym : code.Symbols())
    second_bit_ |= (sym.bits & 2) != 0 || sym.role == SymbolRole::Marker;
  // The places where a minute that ends with a leap second and one that
  // does not differ in their own symbols, the next minute following on.
  leap_first_ = -1;
  for (int p = shape_.leap_after + 1; p <= shape_.seconds_per_minute + 1; ++p) {
    if (FramingAt(shape_, p, true) == FramingAt(shape_, p, false)) continue;
    if (leap_first_ < 0) leap_first_ = p;
    leap_decided_ = p;
  }
  if (leap_first_ < 0) leap_first_ = leap_decided_ = shape_.seconds_per_minute;
}

CandidateTime LevelDecoder::Coming(CandidateTime named) const {
  named.utc_minute += 1 - code_.NamedMinute();
  return named;
}

CandidateTime LevelDecoder::Named(CandidateTime coming) const {
  coming.utc_minute -= 1 - code_.NamedMinute();
  return coming;
}

PulseOutcome LevelDecoder::OnLevel(MonoNs at, bool level) {
  out_ = {};
  now_ = at;
  phase_.Change(at, level, *this);
  if (level) {
    pulse_start_ = at;
  } else if (pulse_start_) {
    const Pulse pulse{*pulse_start_, at};
    pulse_start_.reset();
    out_.pulse = pulse;
    Present(pulse);
  }
  return out_;
}

const LevelDecoder::Slot* LevelDecoder::At(int64_t k) const {
  const Slot& s = ring_[static_cast<size_t>(k & (kRing - 1))];
  return s.k == k && k >= history_from_ ? &s : nullptr;
}

void LevelDecoder::OnSecond(const LevelSecond& s) {
  if (!s.locked) return;
  if (!was_locked_ || phase_.relocks() != relocks_seen_) {
    // The seconds' places are new: what was received before does not count.
    was_locked_ = true;
    relocks_seen_ = phase_.relocks();
    frame_.Reset();
    frame_found_before_ = false;
    history_from_ = s.k;
    unframed_ = 0;
    leap_possible_ = false;
    pending_.reset();
    running_.reset();
    health_ = 0;
    state_.SyncState = 1;
    // The line's statistics from what the fold saw at the first lock; when
    // the phase is found anew the line is what it was.
    if (phase_.relocks() == 0)
      evidence_.Seed(phase_.RecentShare(shape_.always_from, shape_.always_to),
                     phase_.RecentShare(shape_.never_from, shape_.never_to));
  }
  const SecondEvidence e = evidence_.Judge(s);
  // A second without its mark counts against the phase only when mark level
  // came elsewhere in it: silence says nothing of where the marks are.
  if (e.mark_llr >= 0 || e.excess >= kExcess)
    health_ = health_ * kHealthFade + std::clamp(e.mark_llr, -kHealthStep, kHealthStep);
  // The edge's window reaches back into the second before: not after a
  // burst of noise.
  const Slot& before = ring_[static_cast<size_t>((s.k - 1) & (kRing - 1))];
  if (e.mark >= kMarkForPhase && before.k == s.k - 1 && before.burst < kBurstForPhase)
    phase_.Measure(s.k, static_cast<double>(s.start) + e.edge_ns, e.mark * (1 - before.burst),
                   e.edge_scatter_ns);
  double never = 0;
  for (int i = shape_.never_from; i < shape_.never_to; ++i) never += s.active[static_cast<size_t>(i)];
  Slot slot;
  slot.k = s.k;
  slot.bit = e.bit_llr;
  slot.bit2 = e.bit2_llr;
  slot.frame = e.frame_llr;
  slot.mark = e.mark;
  slot.burst = e.burst;
  slot.edge_ms = static_cast<float>(e.edge_ns / 1e6);
  slot.extra = never >= 0.5;  // 5 ms of mark level where none belongs
  ring_[static_cast<size_t>(s.k & (kRing - 1))] = slot;

  last_judged_ = s.k;
  if (frame_.found()) {
    Framed(s.k, slot);
    return;
  }
  if (frame_.Observe(s.k, slot.frame)) {
    FrameFound(s.k);
    return;
  }
  if (++unframed_ % shape_.seconds_per_minute == 0) {
    DecodedMinute d;
    d.verdict = MinuteVerdict::NoSync;
    TellReception(s.k - (shape_.seconds_per_minute - 1), d);
    out_.decoded = d;
  }
}

void LevelDecoder::Framed(int64_t k, const Slot& slot) {
  const int64_t pos = k - minute_first_;
  if (leap_possible_ && pos >= hold_from_ && pos < leap_decided_) {
    // A place where a leap second would move the minute's own symbol: kept
    // from the frame until the leap is decided.
    InMinute(k, slot);
    return;
  }
  if (leap_possible_ && pos == leap_decided_) {
    if (DecideLeap(k, slot)) {
      FrameFound(k);
      return;
    }
    InMinute(k, slot);
    return;
  }
  if (frame_.Observe(k, slot.frame)) {
    FrameFound(k);
    return;
  }
  InMinute(k, slot);
}

bool LevelDecoder::DecideLeap(int64_t k, const Slot& slot) {
  // The evidence for a leap second: at each place where the two minutes
  // differ, the minute's own symbol where one of them has it.
  float evidence = 0;
  for (int p = leap_first_; p <= leap_decided_; ++p) {
    const Slot* s = minute_first_ + p == k ? &slot : At(minute_first_ + p);
    if (!s) continue;
    const int with = FramingAt(shape_, p, true) ? 1 : 0, without = FramingAt(shape_, p, false) ? 1 : 0;
    evidence += static_cast<float>(with - without) * s->frame;
  }
  const bool leap = evidence + leap_prior_ > 0;
  leap_possible_ = false;
  const int64_t first = minute_first_;
  const int seconds = shape_.seconds_per_minute;
  bool moved = false;
  if (leap) {
    frame_.InsertSecond();
    leap_end_ = first + seconds + 1;
  } else {
    minute_length_ = seconds;
    if (pending_ && pending_first_ == first + seconds + 1) pending_first_ = first + seconds;
    if (running_ && running_first_ == first + seconds + 1) running_first_ = first + seconds;
  }
  // The places kept from the frame, where they now lie (not the leap second
  // itself).
  for (int p = hold_from_; p <= leap_decided_; ++p) {
    if (leap && p == shape_.leap_after + 1) continue;
    const Slot* s = first + p == k ? &slot : At(first + p);
    if (s) moved |= frame_.Observe(first + p, s->frame);
  }
  // Which second is 0 is not sure: no set from this minute; and where not
  // even the announcement makes it sure, none from the minutes before it,
  // which a wrong guess would put a second off the ones after it.
  if (std::abs(evidence) < kSureLeap) pending_.reset();
  if (std::abs(evidence + leap_prior_) < kSureLeapAtAll) history_from_ = std::max(history_from_, first + minute_length_);
  return moved;
}

void LevelDecoder::StartMinute(int64_t first) {
  minute_first_ = first;
  minute_length_ = shape_.seconds_per_minute;
  leap_possible_ = false;
  hold_from_ = leap_first_;
  if (!(running_ && running_first_ == first)) running_.reset();
  // The minute that follows this one: a leap second may end this one.
  const std::optional<CandidateTime> now = TimeOf(first);
  if (now && LeapMayPrecede(now->utc_minute + 1)) {
    leap_possible_ = true;
    minute_length_ = shape_.seconds_per_minute + 1;
    leap_prior_ = announced_leap_ > kLeapAnnounced ? kAnnouncedPrior : kUnannouncedPrior;
  }
}

void LevelDecoder::InMinute(int64_t k, const Slot& slot) {
  while (k - minute_first_ >= minute_length_) StartMinute(minute_first_ + minute_length_);
  const int64_t pos = k - minute_first_;
  if (pos >= 0 && pos < shape_.marks_per_minute) {
    if (pos == 0) {
      state_.SyncState = 2;
      state_.BitIndex = 0;
    }
    state_.Bits[static_cast<size_t>(pos)] = slot.bit > 0 ? 1 : 0;
    state_.BitIndex.Publish(static_cast<uint16_t>(pos + 1));
  }
  if (pending_ && k >= pending_first_ && k - pending_first_ <= kLastSetSecond) {
    // The set is made in the first second of the minute decided whose mark
    // came (after a minute a leap second may have ended, second 0 itself
    // must show it: else a second went in that nobody announced), while the
    // marks keep coming at the phase; in the second now running, from its
    // start by the phase, so that little time is counted on the PC's clock.
    const int64_t running = std::max(phase_.SecondAt(now_), k);
    const bool marked = AsExpected(k, pending_first_, slot);
    const bool leap_before = pending_time_ && LeapMayPrecede(pending_time_->utc_minute);
    if (marked && health_ >= kLeastHealth && running - pending_first_ < shape_.marks_per_minute) {
      ApplyRequest apply;
      apply.time = *pending_;
      apply.second = static_cast<int>(running - pending_first_);
      apply.second_began = phase_.Predict(running);
      apply.plausible = true;
      out_.apply = apply;
      state_.PreviousTelegram = state_.CurrentTelegram.Get();
      state_.CurrentTelegram = TelegramOf(*pending_);
      known_ = Known{*pending_time_, phase_.Predict(pending_first_)};
      pending_.reset();
    } else if ((!marked && k == pending_first_ && leap_before) ||
               k - pending_first_ == kLastSetSecond) {
      pending_.reset();
    }
  }
  if (pos == shape_.marks_per_minute - 1) Vote(minute_first_, minute_first_ + minute_length_);
  // The minute ends with its last second, unless whether a leap second ends
  // it is told only by the second after.
  if (pos == minute_length_ - 1 && !(leap_possible_ && leap_decided_ >= minute_length_))
    StartMinute(minute_first_ + minute_length_);
}

bool LevelDecoder::AsExpected(int64_t k, int64_t first, const Slot& slot) const {
  const int64_t p = k - first;
  if (p < 0 || p >= 60) return true;
  return shape_.framing[static_cast<size_t>(p)] ? slot.frame > -kApplyGap : slot.frame < kApplyGap;
}

void LevelDecoder::FrameFound(int64_t now) {
  state_.SyncState = 2;
  pending_.reset();
  running_.reset();
  leap_possible_ = false;
  const int seconds = shape_.seconds_per_minute;
  // The newest minute whose data came whole, and the one that follows it.
  int64_t first = frame_.LastFirst(now);
  if (now - first < shape_.marks_per_minute - 1) first -= seconds;
  // A frame found anew elsewhere: the minutes before it were framed wrong.
  if (frame_found_before_) history_from_ = std::max(history_from_, first);
  frame_found_before_ = true;
  minute_first_ = first + seconds;
  minute_length_ = seconds;
  Vote(first, first + seconds);
  StartMinute(first + seconds);
  for (int64_t k = first + seconds; k <= now; ++k)
    if (const Slot* s = At(k)) InMinute(k, *s);
}

std::optional<CandidateTime> LevelDecoder::Carried(int64_t first) const {
  if (!known_) return std::nullopt;
  const double minutes = static_cast<double>(phase_.Predict(first) - known_->began) /
                         (shape_.seconds_per_minute * phase_.PeriodNs());
  CandidateTime c = known_->time;
  c.utc_minute += std::llround(minutes);
  if (known_->time.zone == code_.ZoneAt(known_->time.utc_minute)) c.zone = code_.ZoneAt(c.utc_minute);
  return c;  // the time of the minute that begins at first
}

std::optional<CandidateTime> LevelDecoder::TimeOf(int64_t first) const {
  if (pending_time_ && pending_ && pending_first_ == first) return pending_time_;
  return Carried(first);
}

void LevelDecoder::Vote(int64_t f0, int64_t next_first) {
  SoftMinute minutes[kMostVoteMinutes];
  const SoftMinute* ptrs[kMostVoteMinutes];
  const int leap_bit = code_.FlagBit(TimeFlag::LeapSecond);
  const int seconds = shape_.seconds_per_minute;
  int count = 0;
  float leap = 0;
  int64_t f = f0;
  while (count < kMostVoteMinutes && f + shape_.marks_per_minute > history_from_) {
    SoftMinute& m = minutes[count];
    // A minute that ended with a leap second: its seconds after the one put
    // in carry the bits one second later.
    const bool leap_minute = f + seconds + 1 == leap_end_;
    for (int i = 0; i < seconds; ++i) {
      const int64_t k = f + i + (leap_minute && i > shape_.leap_after ? 1 : 0);
      const Slot* s = At(k);
      if (!s) continue;
      if (i < shape_.marks_per_minute)
        m.value[static_cast<size_t>(i)] = SoftValue(std::clamp(s->bit, -symbol_cap_, symbol_cap_));
      if (second_bit_)
        m.value[static_cast<size_t>(kSecondBit + i)] = SoftValue(std::clamp(s->bit2, -symbol_cap_, symbol_cap_));
    }
    m.Total(code_);
    if (leap_bit >= 0) leap += m.value[static_cast<size_t>(leap_bit)];
    ptrs[count] = &m;
    ++count;
    f -= leap_end_ == f ? seconds + 1 : seconds;
  }
  if (count == 0) return;
  announced_leap_ = leap;
  std::optional<CandidateTime> carried = Carried(next_first);
  if (carried) carried = Named(*carried);
  // Minutes that name another time: the oldest may be framed wrong (from
  // before a leap second or a frame found anew) and are left out; one among
  // the newest two, or among those that decide, forbids the time.
  VoteResult vote;
  bool take = false;
  for (int round = 0; round < 3; ++round) {
    vote = tempul::Vote(code_, ptrs, count, carried ? &*carried : nullptr);
    const int at = NewestDisagreeing(code_, vote.best, ptrs, count);
    if (at < 0) {
      // Nor may the newest two name another time by half as much, nor two
      // minutes the same other time.
      bool near_disagree = false;
      for (int i = 0; i < std::min(count, kLeastAgreeing); ++i)
        near_disagree |=
            Disagreement(code_, vote.best, ptrs, count, i, kRepeatedDisagreeNats) >=
            kRepeatedDisagreeNats;
      // The vote's own rule, or the same 16 nats on the bits' calibrated
      // evidence, where the newest minute brought some bits of its own.
      const bool decided =
          vote.decided || (count >= 2 && ptrs[0]->weight >= kNewestWeight &&
                           CalibratedLead(code_, vote.best, ptrs, count) >= kCalibratedLeadNats);
      take = decided && !near_disagree && !RepeatedDisagreement(code_, vote.best, ptrs, count);
      break;
    }
    if (at < kLeastAgreeing) break;
    count = at;
  }
  // The minute as its own bits say, with the reason they alone would not do.
  TimeBits own;
  for (int b = 0; b < kMostTimeBits; ++b) own.Set(b, minutes[0].value[static_cast<size_t>(b)] > 0);
  for (int i = 0; i < shape_.marks_per_minute; ++i) state_.Bits[i] = own.Test(i) ? 1 : 0;
  uint32_t flags = 0;
  for (TimeFlag flag : {TimeFlag::BackupAntenna, TimeFlag::ZoneChange, TimeFlag::SummerTime,
                        TimeFlag::WinterTime, TimeFlag::LeapSecond}) {
    const int b = code_.FlagBit(flag);
    if (b >= 0 && own.Test(b)) flags |= uint32_t{1} << static_cast<int>(flag);
  }
  state_.Flags = flags;
  DecodedMinute d = code_.Decode(own);
  if (code_.NamedMinute() == 0 && d.utc_ns) {
    // A telegram that names the minute it is sent in: told as the minute
    // that begins at the next minute mark, as every decided minute is.
    d = Retold(Coming({FloorDiv(*d.utc_ns, kNsPerMinute), d.utc_offset_hours}), d);
  }
  // The time of the minute that begins at next_first.
  const CandidateTime coming = Coming(vote.best);
  if (take) {
    d = Retold(coming, d);
    d.verdict = MinuteVerdict::Accepted;
    state_.Minute = d.minute;
    state_.Hour = d.hour;
    state_.Day = d.day;
    state_.Month = d.month;
    state_.Year = d.year;
  } else if (d.accepted()) {
    d.verdict = MinuteVerdict::NotConfirmed;
  }
  TellReception(f0, d);
  // How far the time voted for leads its nearest rival, in nats: the bits
  // it leads by, each weighed by how seldom a received bit contradicted it.
  if (vote.weight > 0) {
    const double wrong = (vote.disagree_bits + 0.5) / (vote.weight + 1);
    d.confidence_nats = std::max(0.0, vote.lead_bits * std::log((1 - wrong) / wrong));
  }
  if (take && next_first == minute_first_ + minute_length_ && !leap_possible_ &&
      LeapMayPrecede(coming.utc_minute) && minute_first_ + leap_decided_ > last_judged_) {
    // The minute now ending may end with a leap second: known only now.
    leap_possible_ = true;
    hold_from_ = std::max<int>(leap_first_, static_cast<int>(last_judged_ - minute_first_ + 1));
    minute_length_ = seconds + 1;
    next_first = minute_first_ + seconds + 1;
    leap_prior_ = leap > kLeapAnnounced ? kAnnouncedPrior : kUnannouncedPrior;
  }
  if (take) LearnSymbols(f0, vote.best);
  if (take) {
    pending_ = d;
    pending_time_ = coming;
    pending_first_ = next_first;
    running_ = d;
    running_first_ = next_first;
  } else {
    pending_.reset();
  }
  out_.decoded = d;
}

void LevelDecoder::LearnSymbols(int64_t first, const CandidateTime& best) {
  LegalMinute named;
  LegalMinutesOf(code_, best, 1, &named);
  const TimeBits expected = code_.ExpectedBits(named);
  double seen = 0, wrong = 0;
  code_.ForetoldBits().ForEach([&](int b) {
    const bool second = b >= kSecondBit;
    const int at = second ? b - kSecondBit : b;
    if (at >= (second ? shape_.seconds_per_minute : shape_.marks_per_minute)) return;
    if (second && !second_bit_) return;
    const Slot* s = At(first + at);
    if (!s) return;
    const float llr = second ? s->bit2 : s->bit;
    if (std::abs(llr) < kSureForRate) return;
    ++seen;
    wrong += (llr > 0) != expected.Test(b) ? 1 : 0;
  });
  symbols_seen_ = symbols_seen_ * kSymbolFade + seen;
  symbols_wrong_ = symbols_wrong_ * kSymbolFade + wrong;
  const double e = (symbols_wrong_ + kPriorWrong) / (symbols_seen_ + kPriorSymbols);
  symbol_cap_ = static_cast<float>(std::clamp(std::log((1 - e) / e), 2.0, 12.0));
}

void LevelDecoder::TellReception(int64_t first, DecodedMinute& d) const {
  if (&code_ != &Dcf77Code()) d.transmitter = code_.Name();
  d.began = phase_.Predict(first);
  d.counted = true;
  const auto& average = phase_.Average();
  for (size_t i = 0; i < d.average_second.size() && i < average.size(); ++i)
    d.average_second[i] = static_cast<uint8_t>(std::lround(std::clamp(average[i], 0.0f, 1.0f) * 255));
  d.has_average_second = true;
  double edge2 = 0;
  int marks = 0;
  for (int i = 0; i < shape_.seconds_per_minute; ++i) {
    const Slot* s = At(first + i);
    if (!s) continue;
    if (s->extra) ++d.extra_pulses;
    if (!shape_.pulsed[static_cast<size_t>(i)]) continue;
    if (s->mark < kMarkForPhase) {
      ++d.missing_marks;
      continue;
    }
    const float sure = shape_.framing[static_cast<size_t>(i)] ? std::abs(s->frame) : std::abs(s->bit);
    if (s->mark >= 0.99f && sure >= kCleanLlr) ++d.clean_marks;
    else ++d.unsure_marks;
    edge2 += static_cast<double>(s->edge_ms) * s->edge_ms;
    ++marks;
  }
  d.phase_error_ms = marks > 0 ? std::sqrt(edge2 / marks) : 0;
}

void LevelDecoder::Present(const Pulse& pulse) {
  if (!phase_.locked() || !frame_.found() || pulse.end - pulse.start < kShortestPresented) return;
  const int64_t k = phase_.SecondAt(pulse.start + kPresentGate);
  if (std::llabs(pulse.start - phase_.Predict(k)) > kPresentGate) return;
  int64_t first = minute_first_;
  for (int length = minute_length_; k - first >= length; length = shape_.seconds_per_minute) first += length;
  if (k == first) out_.minute_mark = true;
  const int64_t pos = k - first;
  if (pos >= 0 && pos < shape_.marks_per_minute) {
    // What the window shows at once; the second's own judgement follows.
    if (pos == 0) state_.BitIndex = 0;
    const MonoNs length = pulse.end - pulse.start;
    state_.Bits[static_cast<size_t>(pos)] = code_.Marks().Holds(length) && code_.SoftBit(length) > 0 ? 1 : 0;
    state_.BitIndex.Publish(static_cast<uint16_t>(pos + 1));
  }
  if (running_ && k >= running_first_ && k < running_first_ + shape_.marks_per_minute)
    out_.place = PulsePlace{*running_, static_cast<int>(k - running_first_)};
}

bool LevelDecoder::LeapMayPrecede(int64_t utc_minute) const {
  return MonthBegins(utc_minute) && code_.AfterLeapSecond(utc_minute);
}

std::unique_ptr<MinuteDecoder> MakeLevelDecoder(DecoderStateRecord& state, const TimeCodeFormat& code) {
  return std::make_unique<LevelDecoder>(state, code);
}

}  // namespace tempul
