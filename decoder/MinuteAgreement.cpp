#include "decoder/MinuteAgreement.h"

#include <algorithm>

#include "decoder/LevelEvidence.h"
#include "time/CivilDate.h"

namespace tempul {

namespace {

using Llrs = std::array<float, kMostTimeBits>;

// The evidence for `other` against `expected` in one minute.
double Against(const TimeCodeFormat& code, const Llrs& llr, const TimeBits& expected,
               const TimeBits& other) {
  double nats = 0;
  code.ForetoldBits().ForEach([&](int b) {
    if (expected.Test(b) == other.Test(b)) return;
    const float l = llr[static_cast<size_t>(b)];
    nats += other.Test(b) ? l : -l;
  });
  return nats;
}

// A field with the parity bits of its groups that no field holds (MSF's
// 57B, JJY's PA1 and PA2): a field one bit off names another time by that
// bit and by its parity bit.
TimeBits WithParity(const TimeCodeFormat& code, const TimeBits& field) {
  TimeBits fields;
  for (FieldKind kind : {FieldKind::Minute, FieldKind::Hour, FieldKind::Day, FieldKind::Weekday,
                         FieldKind::Month, FieldKind::Year, FieldKind::DayOfYear})
    fields |= code.FieldBits(kind);
  TimeBits with = field;
  for (const ParityGroup& g : code.ParityGroups()) {
    if ((g.bits & field).Empty()) continue;
    g.bits.ForEach([&](int b) {
      if (!fields.Test(b)) with.Set(b);
    });
  }
  return with;
}

bool ValidDay(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

}  // namespace

double Disagreement(const TimeCodeFormat& code, const CandidateTime& best,
                    const SoftMinute* const* minutes, int count, int i, double least,
                    int64_t* offset) {
  count = std::min(count, kMostVoteMinutes);
  if (i < 0 || i >= count) return 0;
  LegalMinute legal[kMostVoteMinutes];
  LegalMinutesOf(code, best, count, legal);
  Llrs llr{};
  for (size_t b = 0; b < llr.size(); ++b) llr[b] = LlrOfSoft(minutes[i]->value[b]);
  const LegalMinute& l = legal[i];
  const TimeBits expected = code.ExpectedBits(l);
  // Only a field whose bits contradict best by enough can name another time
  // by enough: the others are not tried.
  auto possible = [&](const TimeBits& field) {
    double c = 0;
    WithParity(code, field).ForEach([&](int b) {
      const float v = llr[static_cast<size_t>(b)];
      c += expected.Test(b) ? std::max(0.0f, -v) : std::max(0.0f, v);
    });
    return c >= least;
  };
  double worst = 0;
  const int64_t own = CandidateOf(l.year, l.month, l.day, l.hour, l.minute, l.zone).utc_minute;
  auto offer = [&](int year, int month, int day, int hour, int minute, int zone) {
    if (!ValidDay(year, month, day)) return;
    const CandidateTime other = CandidateOf(year, month, day, hour, minute, zone);
    LegalMinute named = LegalOf(other);
    named.zone = zone;
    const double against = Against(code, llr, expected, code.ExpectedBits(named));
    if (against > worst) {
      worst = against;
      if (offset) *offset = other.utc_minute - own;
    }
  };
  if (possible(code.FieldBits(FieldKind::Minute)))
    for (int v = 0; v < 60; ++v)
      if (v != l.minute) offer(l.year, l.month, l.day, l.hour, v, l.zone);
  if (possible(code.FieldBits(FieldKind::Hour)))
    for (int v = 0; v < 24; ++v)
      if (v != l.hour) offer(l.year, l.month, l.day, v, l.minute, l.zone);
  // A day changes the weekday too.
  if (possible(code.FieldBits(FieldKind::Day) | code.FieldBits(FieldKind::Weekday)))
    for (int v = 1; v <= 31; ++v)
      if (v != l.day) offer(l.year, l.month, v, l.hour, l.minute, l.zone);
  if (possible(code.FieldBits(FieldKind::Month) | code.FieldBits(FieldKind::Weekday)))
    for (int v = 1; v <= 12; ++v)
      if (v != l.month) offer(l.year, v, l.day, l.hour, l.minute, l.zone);
  if (possible(code.FieldBits(FieldKind::Year) | code.FieldBits(FieldKind::Weekday)))
    for (int v = 0; v < 100; ++v) {
      const int year = l.year / 100 * 100 + v;
      if (year != l.year) offer(year, l.month, l.day, l.hour, l.minute, l.zone);
    }
  if (possible(code.ZoneBits()))
    for (const int zone : code.Zones())
      if (zone != l.zone) offer(l.year, l.month, l.day, l.hour, l.minute, zone);
  return worst;
}

double CalibratedLead(const TimeCodeFormat& code, const CandidateTime& best,
                      const SoftMinute* const* minutes, int count) {
  count = std::min(count, kMostVoteMinutes);
  if (count <= 0) return 0;
  static thread_local Llrs llr[kMostVoteMinutes];
  for (int i = 0; i < count; ++i)
    for (size_t b = 0; b < llr[i].size(); ++b) llr[i][b] = LlrOfSoft(minutes[i]->value[b]);
  LegalMinute legal[kMostVoteMinutes], other[kMostVoteMinutes];
  TimeBits expected[kMostVoteMinutes];
  LegalMinutesOf(code, best, count, legal);
  for (int i = 0; i < count; ++i) expected[i] = code.ExpectedBits(legal[i]);
  double lead = 1e300;
  auto offer = [&](const CandidateTime& rival) {
    if (rival.utc_minute == best.utc_minute) return;
    LegalMinutesOf(code, rival, count, other);
    double against = 0;
    for (int i = 0; i < count; ++i)
      against += Against(code, llr[i], expected[i], code.ExpectedBits(other[i]));
    lead = std::min(lead, -against);
  };
  const LegalMinute& l = legal[0];
  auto field = [&](int year, int month, int day, int hour, int minute, int zone) {
    if (ValidDay(year, month, day)) offer(CandidateOf(year, month, day, hour, minute, zone));
  };
  for (int v = 0; v < 60; ++v) field(l.year, l.month, l.day, l.hour, v, l.zone);
  for (int v = 0; v < 24; ++v) field(l.year, l.month, l.day, v, l.minute, l.zone);
  for (int v = 1; v <= 31; ++v) field(l.year, l.month, v, l.hour, l.minute, l.zone);
  for (int v = 1; v <= 12; ++v) field(l.year, v, l.day, l.hour, l.minute, l.zone);
  for (int v = 0; v < 100; ++v) field(l.year / 100 * 100 + v, l.month, l.day, l.hour, l.minute, l.zone);
  for (const int zone : code.Zones()) field(l.year, l.month, l.day, l.hour, l.minute, zone);
  for (const int64_t step : {-1440, -60, 60, 1440}) offer({best.utc_minute + step, best.zone});
  return lead == 1e300 ? 0 : lead;
}

bool RepeatedDisagreement(const TimeCodeFormat& code, const CandidateTime& best,
                          const SoftMinute* const* minutes, int count) {
  count = std::min(count, kMostVoteMinutes);
  int64_t offsets[kMostVoteMinutes];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    int64_t offset = 0;
    if (Disagreement(code, best, minutes, count, i, kRepeatedDisagreeNats, &offset) <
        kRepeatedDisagreeNats)
      continue;
    for (int j = 0; j < n; ++j)
      if (offsets[j] == offset) return true;
    offsets[n++] = offset;
  }
  return false;
}

int NewestDisagreeing(const TimeCodeFormat& code, const CandidateTime& best,
                      const SoftMinute* const* minutes, int count) {
  for (int i = 0; i < std::min(count, kMostVoteMinutes); ++i)
    if (Disagreement(code, best, minutes, count, i, kDisagreeNats) >= kDisagreeNats) return i;
  return -1;
}

}  // namespace tempul
