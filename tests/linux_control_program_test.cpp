// The Linux services on one thread. The clock is never really set: every
// test that sets it hands in its own setter.
#include <gtest/gtest.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "system/ControlProgram.h"
#include "system/LinuxControlProgram.h"
#include "system/LocalTime.h"
#include "support/DateTimeRecord.h"
#include "support/RecordingMessageBoxes.h"

namespace tempul {
namespace {

using test::Record;

int64_t Ns(const timespec& ts) { return int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec; }

// A clock setter that records what it is asked and answers as told.
struct FakeClock {
  std::vector<timespec> calls;
  int answer = 0;
  LinuxControlProgram::ClockSetter Setter() {
    return [this](const timespec& ts) {
      calls.push_back(ts);
      return answer;
    };
  }
};

class LinuxServices : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  FakeClock clock_;
};

TEST_F(LinuxServices, SetAddsTheTimeSinceTheRecordWasValid) {
  LinuxControlProgram cp(clock_.Setter());
  const MonoNs two_seconds_ago = cp.Monotonic() - 2 * kNsPerSecond;
  const DateTime dt = Record(2026, 12, 22, 14, 36, 1);
  ASSERT_EQ(cp.SetDateTime(dt, two_seconds_ago), 0);
  ASSERT_EQ(clock_.calls.size(), 1u);
  int64_t utc = 0;
  ASSERT_TRUE(LocalDateTimeToUtc(dt, utc));
  const int64_t elapsed = Ns(clock_.calls[0]) - utc;
  EXPECT_GE(elapsed, 2 * kNsPerSecond);
  EXPECT_LT(elapsed, 2 * kNsPerSecond + 60 * kNsPerSecond);
  EXPECT_GE(clock_.calls[0].tv_nsec, 0);
  EXPECT_LT(clock_.calls[0].tv_nsec, kNsPerSecond);
}

TEST_F(LinuxServices, InvalidRecordIsRefusedWithoutSettingTheClock) {
  LinuxControlProgram cp(clock_.Setter());
  const DateTime refused[] = {
      Record(2026, 2, 29, 12, 0, 1),    // no leap year
      Record(2026, 12, 32, 0, 0, 1),    // day after the 31st
      Record(2026, 3, 29, 2, 30, 1),    // skipped at the start of summer time
      Record(1926, 12, 22, 14, 36, 1),  // out of range
  };
  for (const DateTime& dt : refused) EXPECT_NE(cp.SetDateTime(dt, cp.Monotonic()), 0);
  EXPECT_TRUE(clock_.calls.empty());
}

TEST_F(LinuxServices, MissingRightIsToldOnce) {
  clock_.answer = EPERM;
  LinuxControlProgram cp(clock_.Setter());
  int told = 0;
  cp.SetNotPermittedNotifier([&] { ++told; });
  EXPECT_NE(cp.SetDateTime(Record(2026, 12, 22, 14, 36, 1), cp.Monotonic()), 0);
  EXPECT_NE(cp.SetDateTime(Record(2026, 12, 22, 14, 37, 1), cp.Monotonic()), 0);
  EXPECT_EQ(clock_.calls.size(), 2u);
  EXPECT_EQ(told, 1);
}

TEST_F(LinuxServices, OtherFailuresAreNotToldAsMissingRight) {
  clock_.answer = EINVAL;
  LinuxControlProgram cp(clock_.Setter());
  int told = 0;
  cp.SetNotPermittedNotifier([&] { ++told; });
  EXPECT_NE(cp.SetDateTime(Record(2026, 12, 22, 14, 36, 1), cp.Monotonic()), 0);
  EXPECT_EQ(told, 0);
}

TEST_F(LinuxServices, MissingRightShowsTheErrorBoxByDefault) {
  test::RecordingMessageBoxes boxes;
  clock_.answer = EPERM;
  LinuxControlProgram cp(clock_.Setter());
  cp.SetDateTime(Record(2026, 12, 22, 14, 36, 1), cp.Monotonic());
  cp.SetDateTime(Record(2026, 12, 22, 14, 37, 1), cp.Monotonic());
  const std::vector<test::RecordedBox> expected = {
      {"Error",
       "Setting the system clock is not permitted: TEMPUL needs the CAP_SYS_TIME capability.\n\n"
       "setcap cap_sys_time+ep tempul\n\n",
       0x4040}};
  EXPECT_EQ(boxes.boxes, expected);
}

TEST_F(LinuxServices, DateTimeIsTheLocalTimeNow) {
  LinuxControlProgram cp(clock_.Setter());
  DateTime dt;
  cp.GetDateTime(dt);
  int64_t utc = 0;
  ASSERT_TRUE(LocalDateTimeToUtc(dt, utc));
  const int64_t diff = RealtimeNowUtcNs() - utc;
  EXPECT_GE(diff, -kNsPerSecond);  // the repeated hour may read an hour early
  EXPECT_LT(diff, 3601 * kNsPerSecond);
  EXPECT_EQ(dt.timezone == -60 || dt.timezone == -120, true);
}

TEST_F(LinuxServices, MonotonicStartsAtConstruction) {
  LinuxControlProgram cp(clock_.Setter());
  const MonoNs a = cp.Monotonic();
  const MonoNs b = cp.Monotonic();
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 60 * kNsPerSecond);
  EXPECT_GE(b, a);
}

TEST_F(LinuxServices, BeepHandsTheToneOnAndBlocksForItsLength) {
  LinuxControlProgram cp(clock_.Setter());
  std::vector<std::pair<unsigned, unsigned>> tones;
  cp.SetTonePlayer([&](unsigned hz, unsigned ms) { tones.emplace_back(hz, ms); });
  const MonoNs before = cp.Monotonic();
  cp.Beep(2000, 20);
  EXPECT_GE(cp.Monotonic() - before, 20 * kNsPerMs);
  const std::vector<std::pair<unsigned, unsigned>> expected = {{2000, 20}};
  EXPECT_EQ(tones, expected);
}

TEST_F(LinuxServices, SleepAfterShutdownReturnsFalseAtOnce) {
  LinuxControlProgram cp(clock_.Setter());
  EXPECT_TRUE(cp.Sleep(1));
  EXPECT_FALSE(cp.IsShutDown());
  cp.Shutdown();
  EXPECT_TRUE(cp.IsShutDown());
  EXPECT_FALSE(cp.Sleep(3'600'000));
  cp.Beep(1000, 3'600'000);  // returns too
}

TEST_F(LinuxServices, UnknownThreadsAreRefused) {
  LinuxControlProgram cp(clock_.Setter());
  EXPECT_NE(cp.SetPriority(7), 0);
  EXPECT_NE(cp.ResumeThread(7), 0);
  cp.JoinThread(7);  // nothing to wait for
}

TEST(ControlProgramInUse, InstalledServicesReplaceTheRealOnes) {
  ControlProgram& real = CP();
  EXPECT_NE(dynamic_cast<LinuxControlProgram*>(&real), nullptr);
  LinuxControlProgram other([](const timespec&) { return EPERM; });
  SetControlProgram(&other);
  EXPECT_EQ(&CP(), &other);
  SetControlProgram(nullptr);
  EXPECT_EQ(&CP(), &real);
}

}  // namespace
}  // namespace tempul
