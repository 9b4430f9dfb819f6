// The whole program, headless, on each transmitter: the simulator speaks the
// code chosen, the clock is set to the true instant whatever the machine's
// zone, the events name the transmitter, a recording keeps it and a replay
// reads it back; auto finds the code by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal/SignalFile.h"
#include "support/GermanTime.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/Text.h"

namespace tempul {
namespace {

using test::Contains;
using test::RunTempul;

struct GermanTime : ::testing::Environment {
  void SetUp() override { test::UseGermanTime(); }
};
const auto* const german_time = ::testing::AddGlobalTestEnvironment(new GermanTime);

TEST(ProgramCodesTest, EachTransmitterSetsTheTrueInstantAndNamesItself) {
  for (const char* t : {"msf", "wwvb", "jjy"}) {
    SCOPED_TRACE(t);
    test::TempDir dir;
    dir.Write("TEMPUL.INI", "AutoExit=1\r\n");
    const auto result = RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--transmitter", t,
                                   "--speed", "max", "--headless", "--events", "-", "--record",
                                   "out.signal"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Set within the minute it names, in the machine's zone (CET here).
    EXPECT_TRUE(Contains(result.out, "\"set\":\"2026-12-22T14:")) << result.out;
    EXPECT_TRUE(Contains(result.out, "\"timeset\":1,\"transmitter\":\"" + std::string(t) + "\"}"))
        << result.out;
    SignalFile recorded;
    std::string error;
    ASSERT_TRUE(ParseSignalFile("out.signal", recorded, error)) << error;
    ASSERT_TRUE(recorded.transmitter.has_value());
    EXPECT_EQ(TransmitterName(*recorded.transmitter), t);

    // The replay reads the code from the file.
    const auto replay = RunTempul({"--replay", "out.signal", "--speed", "max", "--headless",
                                   "--events", "-"});
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(Contains(replay.out, "\"transmitter\":\"" + std::string(t) + "\"")) << replay.out;
    // The classic decoder is refused with the reason.
    const auto classic = RunTempul({"--replay", "out.signal", "--decoder", "classic", "--headless"});
    EXPECT_EQ(classic.status, 2);
    EXPECT_TRUE(Contains(classic.err, "the classic decoder reads DCF77 only")) << classic.err;
  }
}

TEST(ProgramCodesTest, AutoFindsTheTransmitterOfARecording) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "AutoExit=1\r\n");
  ASSERT_EQ(RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--transmitter", "wwvb", "--speed",
                       "max", "--headless", "--record", "wwvb.signal"})
                .status,
            0);
  const auto result = RunTempul({"--replay", "wwvb.signal", "--transmitter", "auto", "--speed",
                                 "max", "--headless", "--log", "--events", "-"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "receiving WWVB")) << result.err;
  EXPECT_TRUE(Contains(result.out, "\"transmitter\":\"wwvb\"")) << result.out;
}

}  // namespace
}  // namespace tempul
