// The reception statistics written on one thread while another takes
// snapshots: each record read whole, never half written (and, under
// ThreadSanitizer, no data race).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "decoder/ReceptionStats.h"

namespace tempul {
namespace {

TEST(ThreadsReceptionStatsTest, SnapshotsWhileTheWriterRuns) {
  static ReceptionStats stats;
  stats.Clear();
  std::atomic<bool> done{false};
  constexpr int kPulses = 200'000;
  std::thread writer([&] {
    for (int i = 0; i < kPulses; ++i) {
      PulseEvent e;
      e.pulse.start = static_cast<MonoNs>(i) * kNsPerSecond;
      e.pulse.end = e.pulse.start + (i % 2 ? 100 : 200) * kNsPerMs;
      e.minute_mark = i % 60 == 0;
      stats.AddPulse(e);
    }
    done = true;
  });
  int snapshots = 0;
  while (!done || snapshots == 0) {
    const ReceptionSnapshot s = stats.Snapshot(0);
    ++snapshots;
    // Every record came whole: the bins add up to the pulses counted with them.
    int64_t binned = 0;
    for (uint32_t n : s.lengths) binned += n;
    ASSERT_EQ(binned, s.hour_pulses);
    for (const StripCell& cell : s.strip) ASSERT_LE(cell.clean, cell.pulses);
  }
  writer.join();
  const ReceptionSnapshot s = stats.Snapshot(0);
  EXPECT_EQ(s.figures.pulses, kPulses);
  EXPECT_GT(snapshots, 0);
}

}  // namespace
}  // namespace tempul
