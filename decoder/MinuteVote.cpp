#include "decoder/MinuteVote.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "decoder/Century.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

// A minute counts for the decision when this much of it was received; such a
// minute fits the time when it contradicts it in at most this part (more is
// a minute framed wrong, not the minute the time says, or a burst of noise).
// The newest must fit, and at most one in four of the others may not.
constexpr float kMinuteWeight = 12;
constexpr double kMinuteMisfit = 0.25;
// All minutes together may contradict the time in at most this part.
constexpr double kMisfit = 0.2;
// The best time must lead its nearest rival by this many bits, and by this
// many nats of evidence, the bits weighed by how often a received bit
// contradicted the best time: about one wrong decision in 10^8 even when few
// minutes are known.
constexpr double kLeastLeadBits = 3.5;
constexpr double kOtherZoneBits = 2;
constexpr double kLeadNats = 16;

// expected: the foretold bits' values, as ExpectedBits gives them.
inline double MinuteScore(const SoftMinute& m, const TimeBits& expected) {
  double ones = 0;
  expected.ForEach([&](int b) { ones += m.value[static_cast<size_t>(b)]; });
  return 2 * ones - m.sum;
}

// The legal time of each minute the candidate says was received: the newest
// first, one minute earlier each. Where the rule changed the zone within the
// minutes, a candidate in the rule's zone follows it back.
template <typename F>
void ForEachMinute(const TimeCodeFormat& code, const CandidateTime& c, int count, F&& f) {
  if (count > 1 && c.zone == code.ZoneAt(c.utc_minute) &&
      code.ZoneChangeWithin(c.utc_minute - (count - 1), c.utc_minute)) {
    for (int i = 0; i < count; ++i) {
      const int64_t utc = c.utc_minute - i;
      f(i, LegalOf({utc, code.ZoneAt(utc)}));
    }
    return;
  }
  LegalMinute l = LegalOf(c);
  for (int i = 0; i < count; ++i) {
    f(i, l);
    StepBack(l);
  }
}

// The score of each value of one field, the other fields left out; the
// best two values.
struct TopTwo {
  int first = -1, second = -1;
  double s1 = -1e300, s2 = -1e300;
  void Offer(int v, double s) {
    if (s > s1) {
      second = first;
      s2 = s1;
      first = v;
      s1 = s;
    } else if (s > s2) {
      second = v;
      s2 = s;
    }
  }
  int Count() const { return second >= 0 ? 2 : 1; }
  int At(int i) const { return i == 0 ? first : second; }
};

// The score of value v of a field whose bits are range.
template <typename Fill>
double FieldScore(const TimeCodeFormat& code, const SoftMinute* const* minutes, int count,
                  const TimeBits& range, int v, Fill& fill) {
  double s = 0;
  for (int i = 0; i < count; ++i) {
    LegalMinute l;
    fill(l, v, i);
    const TimeBits expected = code.ExpectedBits(l);
    double ones = 0, all = 0;
    for (int w = 0; w < 2; ++w) {
      const uint64_t want = expected.word[static_cast<size_t>(w)];
      for (uint64_t bits = range.word[static_cast<size_t>(w)]; bits != 0; bits &= bits - 1) {
        const int b = std::countr_zero(bits);
        const float value = minutes[i]->value[static_cast<size_t>(64 * w + b)];
        all += value;
        if (want >> b & 1) ones += value;
      }
    }
    s += 2 * ones - all;
  }
  return s;
}

template <typename Fill>
TopTwo FieldTop(const TimeCodeFormat& code, const SoftMinute* const* minutes, int count, int lo,
                int hi, const TimeBits& range, Fill fill) {
  TopTwo top;
  for (int v = lo; v <= hi; ++v) top.Offer(v, FieldScore(code, minutes, count, range, v, fill));
  return top;
}

// The same over the code's zones.
TopTwo ZoneTop(const TimeCodeFormat& code, const SoftMinute* const* minutes, int count) {
  TopTwo top;
  auto fill = [](LegalMinute& l, int v, int) { l.zone = v; };
  for (const int zone : code.Zones())
    top.Offer(zone, FieldScore(code, minutes, count, code.ZoneBits(), zone, fill));
  return top;
}

// The best two candidates of different instants.
struct Ranking {
  CandidateTime best, second;
  double s1 = -1e300, s2 = -1e300;
  bool has_second = false;

  void Offer(const CandidateTime& c, double s) {
    if (s1 > -1e300 && c.utc_minute == best.utc_minute) {
      if (s > s1) {
        best = c;
        s1 = s;
      }
      return;
    }
    if (has_second && c.utc_minute == second.utc_minute) {
      if (s <= s2) return;
      second = c;
      s2 = s;
      if (s2 > s1) {
        std::swap(best, second);
        std::swap(s1, s2);
      }
      return;
    }
    if (s > s1) {
      if (s1 > -1e300) {
        second = best;
        s2 = s1;
        has_second = true;
      }
      best = c;
      s1 = s;
    } else if (s > s2) {
      second = c;
      s2 = s;
      has_second = true;
    }
  }
};

bool ValidDay(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Whether the code names the day by its number in the year (WWVB, JJY).
bool ByDayOfYear(const TimeCodeFormat& code) { return !code.FieldBits(FieldKind::DayOfYear).Empty(); }


// Every time that differs from c in one field (minute, hour, day, month,
// year, zone, and the day of the year where the code names it), and c an
// hour and a day earlier and later.
template <typename F>
void ForEachNeighbour(const TimeCodeFormat& code, const CandidateTime& c, F&& f) {
  const LegalMinute l = LegalOf(c);
  auto offer = [&](int year, int month, int day, int hour, int minute, int zone) {
    if (ValidDay(year, month, day)) f(CandidateOf(year, month, day, hour, minute, zone));
  };
  if (ByDayOfYear(code)) {
    for (int v = 1; v <= 366; ++v) {
      int month = 0, day = 0;
      if (DateOfDay(l.year, v, month, day) && !(month == l.month && day == l.day))
        offer(l.year, month, day, l.hour, l.minute, l.zone);
    }
  }
  for (int v = 0; v < 60; ++v)
    if (v != l.minute) offer(l.year, l.month, l.day, l.hour, v, l.zone);
  for (int v = 0; v < 24; ++v)
    if (v != l.hour) offer(l.year, l.month, l.day, v, l.minute, l.zone);
  for (int v = 1; v <= 31; ++v)
    if (v != l.day) offer(l.year, l.month, v, l.hour, l.minute, l.zone);
  for (int v = 1; v <= 12; ++v)
    if (v != l.month) offer(l.year, v, l.day, l.hour, l.minute, l.zone);
  for (int v = 0; v < 100; ++v) {
    const int year = FullYear(static_cast<uint16_t>(v));
    if (year != l.year) offer(year, l.month, l.day, l.hour, l.minute, l.zone);
  }
  for (const int zone : code.Zones())
    if (zone != l.zone) offer(l.year, l.month, l.day, l.hour, l.minute, zone);
  for (int64_t step : {-1440, -60, 60, 1440}) f(CandidateTime{c.utc_minute + step, c.zone});
}

}  // namespace

void SoftMinute::Total(const TimeCodeFormat& code) {
  sum = 0;
  weight = 0;
  code.ForetoldBits().ForEach([&](int b) {
    const float v = value[static_cast<size_t>(b)];
    sum += v;
    weight += std::abs(v);
  });
}

void LegalMinutesOf(const TimeCodeFormat& code, const CandidateTime& c, int count,
                    LegalMinute* out) {
  ForEachMinute(code, c, count, [&](int i, const LegalMinute& l) { out[i] = l; });
}

double Score(const TimeCodeFormat& code, const CandidateTime& c, const SoftMinute* const* minutes,
             int count) {
  double s = 0;
  ForEachMinute(code, c, count, [&](int i, const LegalMinute& l) {
    s += MinuteScore(*minutes[i], code.ExpectedBits(l));
  });
  return s;
}

VoteResult Vote(const TimeCodeFormat& code, const SoftMinute* const* minutes, int count,
                const CandidateTime* carried) {
  VoteResult r;
  count = std::min(count, kMostVoteMinutes);
  if (count <= 0) return r;

  // Each field on its own, taken as the same in every minute but the
  // minute itself, which counts back.
  const TopTwo minute = FieldTop(code, minutes, count, 0, 59, code.FieldBits(FieldKind::Minute),
                                 [](LegalMinute& l, int v, int i) { l.minute = ((v - i) % 60 + 60) % 60; });
  const TopTwo hour = FieldTop(code, minutes, count, 0, 23, code.FieldBits(FieldKind::Hour),
                               [](LegalMinute& l, int v, int) { l.hour = v; });
  const TopTwo day = FieldTop(code, minutes, count, 1, 31, code.FieldBits(FieldKind::Day),
                              [](LegalMinute& l, int v, int) { l.day = v; });
  const TopTwo month = FieldTop(code, minutes, count, 1, 12, code.FieldBits(FieldKind::Month),
                                [](LegalMinute& l, int v, int) { l.month = v; });
  const TopTwo year = FieldTop(code, minutes, count, 0, 99, code.FieldBits(FieldKind::Year),
                               [](LegalMinute& l, int v, int) { l.year = v; });
  const TopTwo zone = ZoneTop(code, minutes, count);

  Ranking ranking;
  // A time told in the zone the transmitter's rule does not give it is
  // unlikely: it counts kOtherZoneBits less (the zone bits of one minute
  // alone then tell one zone from the other).
  auto offer = [&](const CandidateTime& c) {
    const double prior = c.zone == code.ZoneAt(c.utc_minute) ? 0 : 2 * kOtherZoneBits;
    ranking.Offer(c, Score(code, c, minutes, count) - prior);
  };
  if (ByDayOfYear(code)) {
    // The day of the year on its own, read in a leap year (2000) that has
    // every day; the date of each candidate from it in the candidate's year.
    const TopTwo doy = FieldTop(code, minutes, count, 1, 366, code.FieldBits(FieldKind::DayOfYear),
                                [](LegalMinute& l, int v, int) {
                                  l.year = 2000;
                                  DateOfDay(2000, v, l.month, l.day);
                                });
    for (int a = 0; a < minute.Count(); ++a)
      for (int b = 0; b < hour.Count(); ++b)
        for (int d = 0; d < doy.Count(); ++d)
          for (int f = 0; f < year.Count(); ++f)
            for (int g = 0; g < zone.Count(); ++g) {
              const int y = FullYear(static_cast<uint16_t>(year.At(f)));
              int month = 0, day = 0;
              if (!DateOfDay(y, doy.At(d), month, day)) continue;
              offer(CandidateOf(y, month, day, hour.At(b), minute.At(a), zone.At(g)));
            }
  }
  for (int a = 0; a < minute.Count() && !ByDayOfYear(code); ++a)
    for (int b = 0; b < hour.Count(); ++b)
      for (int d = 0; d < day.Count(); ++d)
        for (int e = 0; e < month.Count(); ++e)
          for (int f = 0; f < year.Count(); ++f)
            for (int g = 0; g < zone.Count(); ++g) {
              const int y = FullYear(static_cast<uint16_t>(year.At(f)));
              if (!ValidDay(y, month.At(e), day.At(d))) continue;
              offer(CandidateOf(y, month.At(e), day.At(d), hour.At(b), minute.At(a), zone.At(g)));
            }
  if (carried) offer(*carried);
  if (ranking.s1 <= -1e300) return r;

  // Climb to the best of the neighbours until none is better; they are
  // also the rivals the best must lead.
  for (int round = 0; round < 4; ++round) {
    const CandidateTime from = ranking.best;
    ForEachNeighbour(code, from, offer);
    if (ranking.best == from) break;
  }

  r.best = ranking.best;
  r.lead_bits = ranking.has_second ? (ranking.s1 - ranking.s2) / 2 : ranking.s1 / 2;
  double weight = 0;
  int misfits = 0;
  ForEachMinute(code, r.best, count, [&](int i, const LegalMinute& l) {
    const SoftMinute& m = *minutes[i];
    const double s = MinuteScore(m, code.ExpectedBits(l));
    const double against = (m.weight - s) / 2;
    weight += m.weight;
    if (m.weight < kMinuteWeight) return;
    const bool fits = against <= kMinuteMisfit * m.weight;
    if (fits) ++r.fitting_minutes;
    else ++misfits;
    if (i == 0) r.newest_fits = fits;
  });
  r.weight = weight;
  r.disagree_bits = (weight - ranking.s1) / 2;
  const double wrong = (r.disagree_bits + 0.5) / (weight + 1);
  const double nats_per_bit = std::log((1 - wrong) / wrong);
  r.decided = r.fitting_minutes >= 2 && misfits * 4 <= r.fitting_minutes && r.newest_fits && r.disagree_bits <= kMisfit * weight &&
              r.lead_bits >= kLeastLeadBits && r.lead_bits * nats_per_bit >= kLeadNats;
  return r;
}

}  // namespace tempul
