// The reception window of the whole program in a real X11 window: opened
// from the menu by keyboard on the noisy simulator, updated while it is
// open, closed by Escape.
#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "support/GermanTime.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/Text.h"
#include "support/Xvfb.h"

namespace tempul {
namespace {

using test::Contains;

// The output of a shell command, without its last newline.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int CountColor(const QImage& image, QColor color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
  return n;
}

// Reads event lines until one more minute has been decoded.
bool NextMinute(test::RunningTempul& program) {
  std::string line;
  while (program.ReadLine(line))
    if (Contains(line, "\"event\":\"minute\"")) return true;
  return false;
}

TEST(X11ReceptionWindowTest, OpensFromTheMenuUpdatesAndCloses) {
  test::UseGermanTime();
  test::Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started";
  test::DisplayScope on_x(x.display());
  test::TempDir dir;
  dir.Write("TEMPUL.INI", "WinPosX=20\r\nWinPosY=500\r\nWinSizX=320\r\nWinSizY=170\r\n");
  test::RunningTempul program({"--simulate=2026-12-22T14:34:30+01:00", "--speed", "20",
                               "--noise", "flip=0.02,extra=0.02", "--events", "-"});
  const std::string d = " -display " + x.display();
  const std::string main =
      Output("timeout 20 xdotool search --sync --onlyvisible --name 'TEMPUL by NEMOX' | head -1");
  ASSERT_FALSE(main.empty());
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + main + " key --delay 150 alt+i e").c_str()), 0);
  const std::string view =
      Output("timeout 20 xdotool search --sync --onlyvisible --name '^Empfangsqualit.+t$' | head -1");
  ASSERT_FALSE(view.empty()) << "the window did not open";
  EXPECT_EQ(Output("xdotool getwindowname " + view), "Empfangsqualität");

  const std::string first = (dir.path() / "first.png").string();
  const std::string later = (dir.path() / "later.png").string();
  ASSERT_TRUE(NextMinute(program));
  ASSERT_EQ(std::system(("import" + d + " -window " + view + " " + first).c_str()), 0);
  ASSERT_TRUE(NextMinute(program));
  ASSERT_TRUE(NextMinute(program));
  ASSERT_EQ(std::system(("import" + d + " -window " + view + " " + later).c_str()), 0);
  const QImage a(QString::fromStdString(first)), b(QString::fromStdString(later));
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(a.size(), b.size());
  EXPECT_NE(a, b) << "the window did not update";
  // Marks of 0 (green) and 1 (red) in the histogram, more of them later.
  EXPECT_GT(CountColor(b, QColor(0, 150, 0)), CountColor(a, QColor(0, 150, 0)));
  EXPECT_GT(CountColor(b, QColor(200, 0, 0)), 0);

  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + view + " key Escape").c_str()), 0);
  EXPECT_EQ(std::system("for i in $(seq 50); do xdotool search --onlyvisible --name '^Empfangsqualit.+t$' "
                        ">/dev/null || exit 0; sleep 0.1; done; exit 1"),
            0)
      << "the window did not close";
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
}  // namespace tempul
