// Conversions between the date-time record and UTC: in the zone a record
// names, and in the time zone of Berlin with its changes to and from summer
// time.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "time/LocalTime.h"
#include "support/DateTimeRecord.h"
#include "support/GermanTime.h"

namespace tempul {
namespace {

using test::ZoneScope;

using test::Record;

using test::UtcNs;

// The machine's zone for these tests. It matters to the local conversions; the zoned ones must
// give the same results in spite of it.
class BerlinTime : public ::testing::Test {
 protected:
  ZoneScope zone_{"Europe/Berlin"};
};

struct ValidityCase {
  const char* what;
  DateTime dt;
  bool valid;
};

// Shared by the local and the zoned test, so both conversions keep the same limits: years 1970 to
// 2099, hundredths 0 to 99, and days that exist in their month. A new row here is checked against
// both.
const ValidityCase kValidityCases[] = {
      {"Feb 29 in a leap year", Record(2024, 2, 29, 12, 0, 0), true},
      {"Feb 29 in 2000", Record(2000, 2, 29, 12, 0, 0), true},
      {"Feb 29 in a common year", Record(2026, 2, 29, 12, 0, 0), false},
      {"Feb 28 in a common year", Record(2026, 2, 28, 12, 0, 0), true},
      {"April 30", Record(2026, 4, 30, 12, 0, 0), true},
      {"April 31", Record(2026, 4, 31, 12, 0, 0), false},
      {"December 31", Record(2026, 12, 31, 12, 0, 0), true},
      {"day 0", Record(2026, 3, 0, 12, 0, 0), false},
      {"day 32", Record(2026, 1, 32, 12, 0, 0), false},
      {"month 0", Record(2026, 0, 10, 12, 0, 0), false},
      {"month 13", Record(2026, 13, 10, 12, 0, 0), false},
      {"hour 23", Record(2026, 5, 10, 23, 59, 59, 99), true},
      {"hour 24", Record(2026, 5, 10, 24, 0, 0), false},
      {"minute 60", Record(2026, 5, 10, 12, 60, 0), false},
      {"second 60", Record(2026, 5, 10, 12, 0, 60), false},
      {"hundredths 100", Record(2026, 5, 10, 12, 0, 0, 100), false},
      {"year 1926 (century always 1900)", Record(1926, 12, 22, 14, 35, 1), false},
      {"year 1969", Record(1969, 12, 31, 23, 0, 0), false},
      {"year 1970", Record(1970, 1, 2, 0, 0, 0), true},
      {"year 2099", Record(2099, 12, 31, 23, 59, 59, 99), true},
      {"year 2100", Record(2100, 1, 1, 0, 0, 0), false},
};

TEST_F(BerlinTime, RecordsAreValidatedBeforeConversion) {
  for (const ValidityCase& c : kValidityCases) {
    int64_t utc = 12345;
    // Accepted rows are checked for the flag alone; the instants themselves are compared in the
    // conversion tests.
    EXPECT_EQ(LocalDateTimeToUtc(c.dt, utc), c.valid) << c.what;
    if (!c.valid) {
      EXPECT_EQ(utc, 12345) << c.what << ": left alone";
    }
  }
}

struct ConversionCase {
  const char* what;
  DateTime dt;
  int64_t utc_ns;
};

TEST_F(BerlinTime, WallTimesConvertToTheirInstant) {
  // The row with zone field 300 would give 17:00 UTC if the field were used; Berlin summer time
  // gives 10:00. The two rows around the spring gap are 10 ms apart in UTC, though their wall
  // times differ by more than an hour. For the repeated hour the summer-time reading wins, so
  // 02:30 is 00:30 UTC.
  const ConversionCase cases[] = {
      {"winter", Record(2026, 12, 22, 14, 34, 30, 50), UtcNs(2026, 12, 22, 13, 34, 30, 50)},
      {"summer", Record(2026, 7, 1, 12, 0, 0), UtcNs(2026, 7, 1, 10, 0, 0)},
      {"the zone field is not looked at", Record(2026, 7, 1, 12, 0, 0, 0, 300),
       UtcNs(2026, 7, 1, 10, 0, 0)},
      {"before the spring gap", Record(2026, 3, 29, 1, 59, 59, 99),
       UtcNs(2026, 3, 29, 0, 59, 59, 99)},
      {"after the spring gap", Record(2026, 3, 29, 3, 0, 0), UtcNs(2026, 3, 29, 1, 0, 0)},
      {"repeated hour: the first", Record(2026, 10, 25, 2, 30, 0), UtcNs(2026, 10, 25, 0, 30, 0)},
      {"after the repeated hour", Record(2026, 10, 25, 3, 0, 0), UtcNs(2026, 10, 25, 2, 0, 0)},
  };
  for (const ConversionCase& c : cases) {
    int64_t utc = 0;
    // Stops at a refused record, because utc would then hold no result worth comparing.
    ASSERT_TRUE(LocalDateTimeToUtc(c.dt, utc)) << c.what;
    EXPECT_EQ(utc, c.utc_ns) << c.what;
  }
}

// The gap includes its start and excludes its end: 02:00 is refused here, while 03:00 converts in
// the test above.
TEST_F(BerlinTime, WallTimeSkippedInSpringIsRefused) {
  int64_t utc = 0;
  EXPECT_FALSE(LocalDateTimeToUtc(Record(2026, 3, 29, 2, 30, 0), utc));
  EXPECT_FALSE(LocalDateTimeToUtc(Record(2026, 3, 29, 2, 0, 0), utc));
}

// A record in the zone it names: the machine's zone plays no part, so the
// hours Berlin skips or repeats are plain hours.
TEST_F(BerlinTime, ZonedWallTimesConvertInTheirZone) {
  // UTC is the wall time plus the zone field in minutes: 12:00 with -345 is 06:15, and 00:30:01 on
  // January 1 with -60 falls on December 31 of the year before. The last row shows that the year
  // limit applies to the record and not to the result: a 1970 record may give an instant in 1969.
  const ConversionCase cases[] = {
      {"UTC+1", Record(2026, 12, 22, 14, 34, 30, 50, -60), UtcNs(2026, 12, 22, 13, 34, 30, 50)},
      {"UTC+2", Record(2026, 12, 22, 14, 34, 30, 50, -120), UtcNs(2026, 12, 22, 12, 34, 30, 50)},
      {"UTC", Record(2026, 7, 1, 12, 0, 0, 0, 0), UtcNs(2026, 7, 1, 12, 0, 0)},
      {"UTC-5", Record(2026, 7, 1, 12, 0, 0, 0, 300), UtcNs(2026, 7, 1, 17, 0, 0)},
      {"UTC+5:45", Record(2026, 7, 1, 12, 0, 0, 0, -345), UtcNs(2026, 7, 1, 6, 15, 0)},
      {"across the year", Record(2027, 1, 1, 0, 30, 1, 0, -60), UtcNs(2026, 12, 31, 23, 30, 1)},
      {"skipped in Berlin, UTC+1", Record(2026, 3, 29, 2, 30, 0, 0, -60),
       UtcNs(2026, 3, 29, 1, 30, 0)},
      {"repeated in Berlin, UTC+2", Record(2026, 10, 25, 2, 30, 0, 0, -120),
       UtcNs(2026, 10, 25, 0, 30, 0)},
      {"repeated in Berlin, UTC+1", Record(2026, 10, 25, 2, 30, 0, 0, -60),
       UtcNs(2026, 10, 25, 1, 30, 0)},
      {"the first day, a day ahead", Record(1970, 1, 1, 0, 0, 0, 0, -24 * 60),
       UtcNs(1969, 12, 31, 0, 0, 0)},
  };
  for (const ConversionCase& c : cases) {
    int64_t utc = 0;
    ASSERT_TRUE(ZonedDateTimeToUtc(c.dt, utc)) << c.what;
    EXPECT_EQ(utc, c.utc_ns) << c.what;
  }
}

// The zoned conversion must refuse the same records and likewise leave its output alone, even
// though it does not consult the machine's zone.
TEST_F(BerlinTime, ZonedRecordsAreValidatedAsLocalOnes) {
  for (const ValidityCase& c : kValidityCases) {
    int64_t utc = 12345;
    EXPECT_EQ(ZonedDateTimeToUtc(c.dt, utc), c.valid) << c.what;
    if (!c.valid) {
      EXPECT_EQ(utc, 12345) << c.what << ": left alone";
    }
  }
}

TEST_F(BerlinTime, LocalRecordOfAnInstant) {
  // One nanosecond short of the next second. Rounding would give 100 hundredths, which the
  // validity check refuses, or move the record on to second 31.
  DateTime winter = UtcToLocalDateTime(UtcNs(2026, 12, 22, 13, 34, 30) + 999'999'999);
  EXPECT_EQ(winter.hours, 14);
  EXPECT_EQ(winter.minutes, 34);
  EXPECT_EQ(winter.seconds, 30);
  EXPECT_EQ(winter.hundredths, 99);  // truncated
  EXPECT_EQ(winter.day, 22);
  EXPECT_EQ(winter.month, 12);
  EXPECT_EQ(winter.year, 2026);
  EXPECT_EQ(winter.weekday, 2);  // Tuesday
  // Minutes west of UTC, so Berlin is negative: -60 in winter and -120 in summer. This is the sign
  // the zoned conversion expects back.
  EXPECT_EQ(winter.timezone, -60);

  DateTime summer = UtcToLocalDateTime(UtcNs(2026, 7, 1, 10, 0, 0));
  EXPECT_EQ(summer.hours, 12);
  EXPECT_EQ(summer.weekday, 3);  // Wednesday
  EXPECT_EQ(summer.timezone, -120);
}

// Every instant across both changes of time comes back from its record,
// which names its zone: the repeated hour included.
TEST_F(BerlinTime, RecordsOfInstantsConvertBack) {
  // Both stretches begin three hours before the change, which comes at 01:00 UTC, and end three
  // hours after it.
  for (int64_t start : {UtcNs(2026, 3, 28, 22, 0, 0), UtcNs(2026, 10, 24, 22, 0, 0)}) {
    // The extra 10 ms per step moves the hundredths on as well: they run from 0 to 51 over the 52
    // instants. Each instant is a whole number of hundredths, so nothing is lost to truncation and
    // the comparison can be exact.
    for (int64_t u = start; u < start + 6 * 3600 * kNsPerSecond;
         u += 7 * 60 * kNsPerSecond + 10 * kNsPerMs) {
      const DateTime dt = UtcToLocalDateTime(u);
      int64_t back = 0;
      ASSERT_TRUE(ZonedDateTimeToUtc(dt, back)) << u;
      EXPECT_EQ(back, u) << int{dt.hours} << ":" << int{dt.minutes} << " zone " << dt.timezone;
    }
  }
}

// The record's zone field says -120 and is ignored; with the machine on UTC the wall time passes
// through unchanged, and the record made from the result carries zone 0.
TEST(LocalTimeWithoutSummerTime, WallTimeIsUtc) {
  ZoneScope zone("UTC");
  int64_t utc = 0;
  ASSERT_TRUE(LocalDateTimeToUtc(Record(2026, 7, 1, 12, 0, 0, 0, -120), utc));
  EXPECT_EQ(utc, UtcNs(2026, 7, 1, 12, 0, 0));
  EXPECT_EQ(UtcToLocalDateTime(utc).timezone, 0);
}

TEST(LocalTimeWithoutSummerTime, InstantsBeforeTheEpochRoundDown) {
  ZoneScope zone("UTC");
  // One nanosecond before 1970 belongs to 23:59:59.99 on December 31, 1969. Plain integer division
  // rounds toward zero and would put it into 1970.
  const DateTime dt = UtcToLocalDateTime(-1);
  EXPECT_EQ(dt.year, 1969);
  EXPECT_EQ(dt.seconds, 59);
  EXPECT_EQ(dt.hundredths, 99);
}

TEST(RealtimeClock, ReadsTheRealTime) {
  // time() gives whole seconds and is read first, so the nanosecond clock cut to seconds may be
  // equal or later. The five seconds leave room for a delay between the two readings.
  const int64_t before = static_cast<int64_t>(time(nullptr));
  const int64_t now = RealtimeNowUtcNs() / kNsPerSecond;
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 5);
}

}  // namespace
}  // namespace tempul
