// The whole program in a real X11 window, on a virtual X server of its own:
// on the simulator at a raised speed with AutoExit it opens its window where
// TEMPUL.INI says, sets the virtual clock, ends by itself and writes the
// window's geometry back.
#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/GermanTime.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/Text.h"
#include "support/Xvfb.h"

namespace tempul {
namespace {

using test::Contains;

TEST(X11WindowTest, SimulatorSetsTheClockAndAutoExitEndsTheWindow) {
  test::UseGermanTime();
  test::Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started";
  test::DisplayScope on_x(x.display());

  test::TempDir dir;
  // The frame's lower-left corner 45 pixels above the desktop's bottom.
  dir.Write("TEMPUL.INI",
            "WinPosX=123\r\nWinPosY=45\r\nWinSizX=320\r\nWinSizY=170\r\n"
            "AutoExit=1\r\nDrawCircle=1\r\n");
  test::RunningTempul program(
      {"--simulate=2026-12-22T14:34:30+01:00", "--speed", "30", "--events", "-"});

  std::string line, out;
  bool minute = false;
  while (program.ReadLine(line)) {
    out += line + "\n";
    if (minute || !Contains(line, "\"event\":\"minute\"")) continue;
    minute = true;
    // A minute has been decoded: the window is on the screen, a pale-grey
    // client under its menu bar, with no window manager's frame around it.
    const std::string shot = (dir.path() / "screen.png").string();
    ASSERT_EQ(std::system(("import -display " + x.display() + " -window root " + shot).c_str()),
              0);
    const QImage screen(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull());
    const int top = 768 - 45 - 170;
    EXPECT_EQ(screen.pixelColor(123 + 4, top + 100), QColor(204, 204, 204));
    EXPECT_EQ(screen.pixelColor(123 + 315, top + 150), QColor(204, 204, 204));
    EXPECT_NE(screen.pixelColor(123 + 4, top + 175), QColor(204, 204, 204)) << "below the frame";
  }
  EXPECT_EQ(program.Wait(), 0);

  EXPECT_TRUE(minute) << out;
  EXPECT_TRUE(Contains(out, "\"set\":\"2026-12-22T14:36:01.100000+01:00\",\"result\":0,\"timeset\":1"))
      << out;
  // AutoExit ended it at the first refresh after the set.
  EXPECT_FALSE(Contains(out, "\"minute\":37")) << out;
  // The window showed the display: nothing went to standard output.
  EXPECT_FALSE(Contains(out, "Waiting for Sync signal")) << out;
  const std::string ini = dir.Read("TEMPUL.INI");
  EXPECT_TRUE(Contains(ini, "# TEMPUL Konfigurationsdatei\r\n"));
  for (const char* kept : {"WinPosX=123\r\n", "WinPosY=45\r\n", "WinSizX=320\r\n",
                           "WinSizY=170\r\n", "AutoExit=1\r\n", "DrawCircle=1\r\n"})
    EXPECT_TRUE(Contains(ini, kept)) << kept << "\n" << ini;
}

// The other transmitters in the window as DCF77: the level decoder reads
// each, the clock is set and AutoExit ends the window.
TEST(X11WindowTest, EachTransmitterSetsTheClockInTheWindow) {
  test::UseGermanTime();
  test::Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started";
  test::DisplayScope on_x(x.display());
  for (const char* t : {"msf", "wwvb", "jjy"}) {
    SCOPED_TRACE(t);
    test::TempDir dir;
    dir.Write("TEMPUL.INI", "AutoExit=1\r\nDrawCircle=1\r\n");
    test::RunningTempul program({"--simulate=2026-12-22T14:34:30+01:00", "--transmitter", t,
                                 "--speed", "60", "--events", "-"});
    std::string line, out;
    while (program.ReadLine(line)) out += line + "\n";
    EXPECT_EQ(program.Wait(), 0) << out;
    EXPECT_TRUE(Contains(out, "\"timeset\":1,\"transmitter\":\"" + std::string(t) + "\"}")) << out;
    EXPECT_FALSE(Contains(out, "Waiting for Sync signal")) << out;
  }
}

TEST(X11WindowTest, AnXServerThatDoesNotAnswerMeansHeadless) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "AutoExit=1\r\n");
  test::DisplayScope no_server(":4999", nullptr);  // no server there
  const auto result = test::RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--speed", "max"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "tempul: no display can be opened; running headless\n"))
      << result.err;
  EXPECT_TRUE(Contains(result.out, " Time: 14:36  Date: 22.12.2026 \n")) << result.out;
}

TEST(X11WindowTest, AWaylandDisplayThatDoesNotAnswerMeansHeadless) {
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "AutoExit=1\r\n");
  // A compositor's socket left behind, and one that was never there.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(stale, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir.path() / "wayland-0").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);  // bound, never listened: a connection is refused
  for (const char* display : {"wayland-0", "wayland-7"}) {
    SCOPED_TRACE(display);
    // Qt's platform not named (ctest names the offscreen one), no X display.
    test::DisplayScope no_x("", nullptr);
    unsetenv("DISPLAY");
    setenv("WAYLAND_DISPLAY", display, 1);
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    const auto result =
        test::RunTempul({"--simulate=2026-12-22T14:34:30+01:00", "--speed", "max"});
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "tempul: no display can be opened; running headless\n"))
        << result.err;
    EXPECT_TRUE(Contains(result.out, " Time: 14:36  Date: 22.12.2026 \n")) << result.out;
  }
}

TEST(X11WindowTest, AWindowPlacedOffEveryScreenOpensOnItAndSavesWhereItWas) {
  test::Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started";
  test::DisplayScope on_x(x.display());
  test::TempDir dir;
  // As a monitor unplugged since the last run leaves it.
  dir.Write("TEMPUL.INI", "WinPosX=-99999\r\nWinPosY=45\r\nWinSizX=320\r\nWinSizY=170\r\n");
  test::RunningTempul program({"--simulate", "--speed", "30", "--events", "-"});
  std::string line;
  ASSERT_TRUE(program.ReadLine(line));  // a minute decoded: the window is up
  const std::string shot = (dir.path() / "screen.png").string();
  ASSERT_EQ(std::system(("import -display " + x.display() + " -window root " + shot).c_str()), 0);
  const QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  // At the left edge of the screen, 45 pixels above its bottom.
  const int top = 768 - 45 - 170;
  EXPECT_EQ(screen.pixelColor(4, top + 100), QColor(204, 204, 204));
  EXPECT_EQ(screen.pixelColor(315, top + 150), QColor(204, 204, 204));
  // While it runs the settings keep what they held; the save writes the
  // real place.
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  const std::string ini = dir.Read("TEMPUL.INI");
  for (const char* kept : {"WinPosX=0\r\n", "WinPosY=45\r\n", "WinSizX=320\r\n",
                           "WinSizY=170\r\n"})
    EXPECT_TRUE(Contains(ini, kept)) << kept << "\n" << ini;
}

TEST(X11WindowTest, SigtermEndsTheWindowAsAConsentedClose) {
  test::Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started";
  test::DisplayScope on_x(x.display());
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "WinPosX=7\r\nHideWin=1\r\n");
  test::RunningTempul program({"--simulate", "--speed", "30", "--events", "-"});
  std::string line;
  // Once a minute has been decoded the program is running its loop; the time
  // is not set, so a user's close would ask first. A signal does not.
  ASSERT_TRUE(program.ReadLine(line));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  const std::string ini = dir.Read("TEMPUL.INI");
  EXPECT_TRUE(Contains(ini, "# TEMPUL Konfigurationsdatei\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "WinPosX=7\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "HideWin=1\r\n")) << ini;
}

TEST(X11WindowTest, SigtermWhileAStartUpBoxWaitsEndsTheProgram) {
  test::Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started";
  test::DisplayScope on_x(x.display());
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "NoSuchKey=1\r\nWinPosX=9\r\n");
  test::RunningTempul program({"--simulate"});
  // The reader's box for the unknown key waits for its OK, before any window.
  const std::string wait_for_box = "timeout 20 xdotool search --sync --name "
                                   "'Configuration load error' >/dev/null";
  ASSERT_EQ(std::system(wait_for_box.c_str()), 0);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
  const std::string ini = dir.Read("TEMPUL.INI");
  EXPECT_TRUE(Contains(ini, "# TEMPUL Konfigurationsdatei\r\n")) << ini;
  EXPECT_TRUE(Contains(ini, "WinPosX=9\r\n")) << ini;
}

}  // namespace
}  // namespace tempul
