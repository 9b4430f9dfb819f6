// Writing TEMPUL.INI: the 33 lines, the way back through the reader, the
// window geometry, and a failing write that must leave the old file whole.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/ProcessServices.h"
#include "support/RecordingMessageBoxes.h"
#include "support/SettingsFields.h"
#include "support/TempDir.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigFileLines.h"
#include "settings/Settings.h"

namespace tempul {
namespace {

using test::RecordedBox;
using test::RecordingMessageBoxes;
using test::SettingsValues;
using test::TempDir;

// The exact bytes of a save with default values, CRLF line ends included. The tests use the text
// in both directions: as the expected result of a save, and as input that has to load without a
// message box. A new key, a changed default or a moved blank line has to be entered here too,
// because the comparison is made on the whole text.
const char kDefaultFile[] =
    "# TEMPUL Konfigurationsdatei\r\n"
    "\r\n"
    "# Hauptfenster\r\n"
    "WinPosX=200\r\n"
    "WinPosY=10\r\n"
    "WinSizX=300\r\n"
    "WinSizY=150\r\n"
    "\r\n"
    "# I/O-Port\r\n"
    "IOPort=513\r\n"
    "IOMask=128\r\n"
    "IOInvert=0\r\n"
    "\r\n"
    "# Init-Port\r\n"
    "InitDecoder=0\r\n"
    "InitPort=0\r\n"
    "InitMask=0\r\n"
    "DeinitDecoder=0\r\n"
    "DeinitPort=0\r\n"
    "DeinitMask=0\r\n"
    "\r\n"
    "# Divers\r\n"
    "AutoExit=0\r\n"
    "BeepSecond=1\r\n"
    "BeepSync=1\r\n"
    "DrawCircle=0\r\n"
    "DoubleCheck=0\r\n"
    "SetSysTime=1\r\n"
    "DeltaTime=0\r\n"
    "HideWin=0\r\n"
    "SyncLen=170\r\n"
    "BitLen=15\r\n"
    "FntNameSize=8.Helv\r\n";

// Tests compare the whole list of recorded boxes with a list holding just this one, so a second
// box fails them as surely as a missing one.
const RecordedBox kSaveError = {"FEHLER", "Fehler beim Speichern von TEMPUL.INI", kErrorBoxStyle};

// A frame window that is maximised until it is restored, and records the
// calls it gets.
class FakeFrame : public FrameGeometry {
 public:
  void Restore() override {
    calls.push_back("Restore");
    restored = true;
  }
  // The answer depends on whether Restore came first: 0, 0, 1920, 1080 before it and -40, 75, 410,
  // 222 after it. A save that asks too early would therefore write the maximised size, and the
  // numbers in the file would show it.
  void Query(int& x, int& y, int& cx, int& cy) override {
    calls.push_back("Query");
    if (restored) {
      x = -40, y = 75, cx = 410, cy = 222;
    } else {
      x = 0, y = 0, cx = 1920, cy = 1080;
    }
  }
  bool restored = false;
  std::vector<std::string> calls;
};

// The files in the current directory other than TEMPUL.INI (left-over new
// files of a failed write).
std::vector<std::string> OtherFiles() {
  // Looks at "." without descending into subdirectories, so it reports on the test's own directory
  // only while that is the current one.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename() != kConfigFileName) names.push_back(entry.path().filename());
  return names;
}

TEST(SaveSettings, DefaultsGiveTheStandardFile) {
  TempDir dir;
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  // With a null frame there is no window to ask, so the four WinPos and WinSiz lines come from
  // Settings as they stand: 200, 10, 300 and 150.
  SaveSettings(nullptr);
  EXPECT_EQ(dir.Read(kConfigFileName), kDefaultFile);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(OtherFiles().empty());
}

TEST(SaveSettings, StandardFileReadsBackSilently) {
  TempDir dir;
  dir.Write(kConfigFileName, kDefaultFile);
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  // The snapshot has to be taken before the next line changes three fields. Loading must then
  // bring back 513 for IOPort, 8.Helv for FntNameSize and 200 for WinPosX; a load that did nothing
  // would leave 1, x and -1.
  SettingsValues defaults = test::SettingsSnapshot();
  test::SetSettings({{"IOPort", "1"}, {"FntNameSize", "x"}, {"WinPosX", "-1"}});
  EXPECT_TRUE(LoadSettings());
  EXPECT_EQ(test::SettingsSnapshot(), defaults);
  EXPECT_TRUE(boxes.boxes.empty());
}

// 45 characters of text plus 33 times w make 78. The equals sign and the hash also separate keys
// and start comments in the file, so the value shows that they are plain text once the value has
// begun. It has to be defined above kRoundTrips, which copies it during initialisation in order of
// definition.
const std::string k78 = "12.A face name with blanks and = and # in it " + std::string(33, 'w');

// The first two rows name all 24 keys, with the limits of a 32-bit signed or a 16-bit unsigned
// number according to the field. The third row names only some of them and leaves the rest to the
// defaults.
const SettingsValues kRoundTrips[] = {
    // Lowest values of every type.
    {{"WinPosX", "-2147483648"}, {"WinPosY", "-2147483648"}, {"WinSizX", "-2147483648"},
     {"WinSizY", "-2147483648"}, {"IOPort", "0"}, {"IOMask", "0"}, {"IOInvert", "-2147483648"},
     {"InitDecoder", "-2147483648"}, {"InitPort", "0"}, {"InitMask", "0"},
     {"DeinitDecoder", "-2147483648"}, {"DeinitPort", "0"}, {"DeinitMask", "0"},
     {"AutoExit", "-2147483648"}, {"BeepSecond", "-2147483648"}, {"BeepSync", "-2147483648"},
     {"DrawCircle", "-2147483648"}, {"DoubleCheck", "-2147483648"},
     {"SetSysTime", "-2147483648"}, {"DeltaTime", "-2147483648"}, {"HideWin", "-2147483648"},
     {"SyncLen", "0"}, {"BitLen", "0"}, {"FntNameSize", ""}},
    // Highest values of every type.
    {{"WinPosX", "2147483647"}, {"WinPosY", "2147483647"}, {"WinSizX", "2147483647"},
     {"WinSizY", "2147483647"}, {"IOPort", "65535"}, {"IOMask", "65535"},
     {"IOInvert", "2147483647"}, {"InitDecoder", "2147483647"}, {"InitPort", "65535"},
     {"InitMask", "65535"}, {"DeinitDecoder", "2147483647"}, {"DeinitPort", "65535"},
     {"DeinitMask", "65535"}, {"AutoExit", "2147483647"}, {"BeepSecond", "2147483647"},
     {"BeepSync", "2147483647"}, {"DrawCircle", "2147483647"}, {"DoubleCheck", "2147483647"},
     {"SetSysTime", "2147483647"}, {"DeltaTime", "2147483647"}, {"HideWin", "2147483647"},
     {"SyncLen", "65535"}, {"BitLen", "65535"}, {"FntNameSize", k78}},
    // Everyday values: flags other than 0 and 1, negative offsets, blanks.
    {{"WinPosX", "-5"}, {"WinSizY", "0"}, {"IOPort", "1022"}, {"IOMask", "256"},
     {"IOInvert", "5"}, {"InitDecoder", "-7"}, {"InitPort", "1020"}, {"InitMask", "259"},
     {"DeinitDecoder", "1"}, {"DeinitPort", "764"}, {"AutoExit", "1"}, {"BeepSecond", "0"},
     {"DrawCircle", "2"}, {"DeltaTime", "-5"}, {"HideWin", "1"}, {"SyncLen", "1"},
     {"BitLen", "20"}, {"FntNameSize", " 10.System VIO "}},
};

// Empty, but TEST_P needs a fixture type that carries the parameter.
class RoundTrip : public ::testing::TestWithParam<SettingsValues> {};

TEST_P(RoundTrip, EveryFieldComesBack) {
  TempDir dir;
  RecordingMessageBoxes boxes;
  // The row is completed to a full set of fields, since the comparison at the end is made against
  // a snapshot of all of them.
  SettingsValues written = test::DefaultsWith(GetParam());
  test::SetSettings(written);
  SaveSettings(nullptr);

  // Something else in every field, so that a field the reader misses shows.
  SettingsValues other = written;
  // 77 fits the signed and the unsigned fields alike and occurs neither in the rows nor among the
  // defaults, so a field left at 77 after loading is one the reader did not set.
  for (auto& [key, value] : other) value = key == "FntNameSize" ? "9.Other" : "77";
  test::SetSettings(other);
  EXPECT_TRUE(LoadSettings());
  EXPECT_EQ(test::SettingsSnapshot(), written);
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Extremes, RoundTrip, ::testing::ValuesIn(kRoundTrips));

TEST(SaveSettings, NumbersAreWrittenPlain) {
  TempDir dir;
  test::ProcessServices process;
  // One negative number, the highest unsigned one and the lowest signed one. 65535 would come out
  // as -1 if it passed through a signed 16-bit type.
  test::SetSettings({{"DeltaTime", "-5"}, {"IOPort", "65535"}, {"WinPosY", "-2147483648"}});
  SaveSettings(nullptr);
  std::string file = dir.Read(kConfigFileName);
  // The line ends on both sides are part of the search text, so the whole line has to match.
  // Without them DeltaTime=-5 would also be found in DeltaTime=-50.
  EXPECT_NE(file.find("\r\nDeltaTime=-5\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nIOPort=65535\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nWinPosY=-2147483648\r\n"), std::string::npos);
}

TEST(SaveSettings, GeometryIsTakenAfterRestoring) {
  TempDir dir;
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  FakeFrame frame;
  SaveSettings(&frame);
  EXPECT_EQ(frame.calls, (std::vector<std::string>{"Restore", "Query"}));
  // The geometry goes into Settings as well as into the file, so both are checked. The values are
  // those the frame gives after Restore.
  EXPECT_EQ(static_cast<int>(Settings.WinPosX), -40);
  EXPECT_EQ(static_cast<int>(Settings.WinPosY), 75);
  EXPECT_EQ(static_cast<int>(Settings.WinSizX), 410);
  EXPECT_EQ(static_cast<int>(Settings.WinSizY), 222);
  std::string file = dir.Read(kConfigFileName);
  EXPECT_NE(file.find("\r\nWinPosX=-40\r\nWinPosY=75\r\nWinSizX=410\r\nWinSizY=222\r\n"),
            std::string::npos);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(SaveSettings, HandEditedFileIsReplacedByTheStandardLines) {
  TempDir dir;
  // The old text has bare LF ends, a key given twice, a line that is no setting and a long tail.
  // Nothing is loaded here, so its values must not leak into the result: BitLen comes out as 15,
  // not 20 or 25. The 5000 letters are longer than the standard file and would stick out behind it
  // if the old length survived.
  dir.Write(kConfigFileName,
            "# mine\nBitLen=20\n\n\nBitLen=25\nHideWin=1\n  odd line\n" + std::string(5000, 'z'));
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  SaveSettings(nullptr);
  EXPECT_EQ(dir.Read(kConfigFileName), kDefaultFile);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(SaveSettings, KeepsThePermissionsOfTheOldFile) {
  TempDir dir;
  dir.Write(kConfigFileName, "old");
  // The mode is set after the file is written, so the umask of whoever runs the test has no part
  // in it.
  ASSERT_EQ(::chmod(kConfigFileName, 0640), 0);
  test::ProcessServices process;
  SaveSettings(nullptr);
  struct stat st;
  ASSERT_EQ(::stat(kConfigFileName, &st), 0);
  // 07777 drops the file type bits from st_mode and keeps the permission, set-id and sticky bits,
  // so a save that added one of those would fail too.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read(kConfigFileName), kDefaultFile);
}

TEST(SaveSettings, NewFileFollowsTheUmask) {
  TempDir dir;
  // A new file asked for with 0666 under umask 027 ends up as 0640. The umask belongs to the whole
  // process, so it is put back right after the save, before an assertion can leave the test.
  mode_t old_mask = ::umask(027);
  test::ProcessServices process;
  SaveSettings(nullptr);
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat(kConfigFileName, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A link stays a link: the file it names is written, also when the link
// points to a file that is not there yet.
TEST(SaveSettings, LinkStaysALinkToTheWrittenFile) {
  // A relative target counts from the directory the link lies in, not from the current one. That
  // is why TEMPUL.INI to sub/hop to end.ini ends at sub/end.ini, and a save that resolved the last
  // step from the current directory would write end.ini in the wrong place.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    const char* existing;  // a file there before, or null
    const char* written;
  } cases[] = {
      {"to_a_file", {{kConfigFileName, "real.ini"}}, "real.ini", "real.ini"},
      {"dangling", {{kConfigFileName, "missing.ini"}}, nullptr, "missing.ini"},
      {"dangling_into_a_directory", {{kConfigFileName, "sub/missing.ini"}}, nullptr,
       "sub/missing.ini"},
      {"chain_ending_nowhere", {{kConfigFileName, "sub/hop"}, {"sub/hop", "end.ini"}}, nullptr,
       "sub/end.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Made for all cases, so the links and files below sub can be created without asking which
    // case needs it.
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    if (c.existing) dir.Write(c.existing, "old");
    for (const auto& [name, target] : c.links)
      ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    RecordingMessageBoxes boxes;
    test::ProcessServices process;
    SaveSettings(nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    // is_symlink looks at the link itself. A save that renamed its new file over TEMPUL.INI would
    // leave a regular file here, although reading through the name would still give the right
    // text.
    for (const auto& link : c.links) EXPECT_TRUE(std::filesystem::is_symlink(link.first));
    EXPECT_EQ(dir.Read(c.written), kDefaultFile);
  }
}

// A writable TEMPUL.INI in a directory the user may not write: no new file can
// be made beside it, so it is written in place.
TEST(SaveSettings, WritableFileInAReadOnlyDirectoryIsWrittenInPlace) {
  TempDir dir;
  // More than 1000 bytes, so a write in place that does not cut the file to its new length leaves
  // some of the hash signs behind.
  dir.Write(kConfigFileName, "# hand-made, longer than the standard file\r\n" +
                                 std::string(1000, '#') + "\r\n");
  ASSERT_EQ(::chmod(kConfigFileName, 0666), 0);
  struct stat before;
  ASSERT_EQ(::stat(kConfigFileName, &before), 0);
  // Without write permission on the directory no entry can be added or renamed. Root is not held
  // back by this, so the save runs in a child as an unprivileged user.
  ASSERT_EQ(::chmod(".", 0555), 0);
  // The child reports through its return value: 0 for success, 1 for an unexpected box, 2 for
  // wrong calls to the frame. The parent turns that number into the test result.
  const int result = test::RunInChild(
      [] {
        RecordingMessageBoxes boxes;
        test::ProcessServices process;
        FakeFrame frame;
        SaveSettings(&frame);
        if (!boxes.boxes.empty()) return 1;
        // The window is restored and asked here because this save can go ahead. The refused saves
        // further down expect an empty list instead.
        if (frame.calls != std::vector<std::string>{"Restore", "Query"}) return 2;
        return 0;
      },
      /*as_nobody=*/true);
  ::chmod(".", 0755);
  if (result == test::kChildCannotReachDir)
    GTEST_SKIP() << "temporary directory not reachable as user 65534";
  EXPECT_EQ(result, 0);
  // The expected text is the standard file with its four geometry lines exchanged for the values
  // the fake frame gives after Restore.
  std::string expected = kDefaultFile;
  const std::string defaults = "WinPosX=200\r\nWinPosY=10\r\nWinSizX=300\r\nWinSizY=150\r\n";
  expected.replace(expected.find(defaults), defaults.size(),
                   "WinPosX=-40\r\nWinPosY=75\r\nWinSizX=410\r\nWinSizY=222\r\n");
  EXPECT_EQ(dir.Read(kConfigFileName), expected);
  struct stat after;
  ASSERT_EQ(::stat(kConfigFileName, &after), 0);
  // The same inode number before and after shows that the file was written in place, not replaced
  // by a new one of the same name.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(OtherFiles().empty());
}

// A write in place that fails part way (the file size limit stands in for a
// full disk) puts the old text back and shows the box.
TEST(SaveSettings, FailedWriteInPlacePutsTheOldTextBack) {
  TempDir dir;
  // 19 bytes, well under the limit of 100 set below. The standard text runs into the limit, yet
  // putting the old text back still fits.
  const std::string old = "# short\r\nIOPort=1\r\n";
  dir.Write(kConfigFileName, old);
  ASSERT_EQ(::chmod(kConfigFileName, 0666), 0);
  ASSERT_EQ(::chmod(".", 0555), 0);
  const int result = test::RunInChild(
      [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored first, because its default action would end the process; with it
        // ignored, a write beyond byte 100 returns an error. The limit covers all later file
        // writes of the process, so it is set in the child. A return of 50 means the limit could
        // not be set, which is not a result of the save.
        struct rlimit limit = {100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 50;
        RecordingMessageBoxes boxes;
        test::ProcessServices process;
        SaveSettings(nullptr);
        return boxes.boxes == std::vector<RecordedBox>{kSaveError} ? 0 : 1;
      },
      /*as_nobody=*/true);
  ::chmod(".", 0755);
  if (result == test::kChildCannotReachDir)
    GTEST_SKIP() << "temporary directory not reachable as user 65534";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir.Read(kConfigFileName), old);
  EXPECT_TRUE(OtherFiles().empty());
}

// The cases where the file may not be written: one box, the old state kept,
// the window not touched, Settings unchanged. Run unprivileged in a child.
struct Refusal {
  const char* name;
  mode_t dir_mode;
  bool file_exists;
  mode_t file_mode;
};

// In the first case the directory is writable, so a new file could be made and renamed over the
// old one; the refusal has to come from the mode of the file itself. In the second there is no
// file, and its mode of 0 is not used.
const Refusal kRefusals[] = {
    {"read_only_file", 0777, true, 0444},
    {"read_only_directory_no_file", 0555, false, 0},
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, OneBoxAndNothingChanged) {
  const Refusal& r = GetParam();
  TempDir dir;
  const std::string old = "# hand-made\nIOPort=1\n";
  if (r.file_exists) {
    dir.Write(kConfigFileName, old);
    ASSERT_EQ(::chmod(kConfigFileName, r.file_mode), 0);
  }
  ASSERT_EQ(::chmod(".", r.dir_mode), 0);
  int result = test::RunInChild(
      [] {
        RecordingMessageBoxes boxes;
        test::ProcessServices process;
        // Values unlike both the defaults and the frame's geometry, so taking over -40 or 222
        // before the save is refused would show in the second snapshot.
        test::SetSettings({{"WinPosX", "1"}, {"WinSizY", "2"}, {"IOPort", "3"}});
        SettingsValues before = test::SettingsSnapshot();
        FakeFrame frame;
        SaveSettings(&frame);
        // The checks are counted, not ended at the first failure, and each prints its reason to
        // stderr, since the parent sees only the number.
        int failures = 0;
        if (boxes.boxes != std::vector<RecordedBox>{kSaveError}) {
          std::fprintf(stderr, "%zu boxes instead of one FEHLER box\n", boxes.boxes.size());
          ++failures;
        }
        if (test::SettingsSnapshot() != before) {
          std::fprintf(stderr, "Settings changed\n");
          ++failures;
        }
        if (!frame.calls.empty()) {
          std::fprintf(stderr, "the window was touched\n");
          ++failures;
        }
        return failures;
      },
      /*as_nobody=*/true);
  ::chmod(".", 0755);
  if (result == test::kChildCannotReachDir)
    GTEST_SKIP() << "temporary directory not reachable as user 65534";
  EXPECT_EQ(result, 0);
  // The old state is either the old text, byte for byte, or no file at all; a refused save must
  // not leave an empty one.
  if (r.file_exists) {
    EXPECT_EQ(dir.Read(kConfigFileName), old);
  } else {
    EXPECT_FALSE(std::filesystem::exists(kConfigFileName));
  }
  EXPECT_TRUE(OtherFiles().empty());
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and has to be unique in the list.
INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveSettings, DirectoryNamedLikeTheFileIsRefused) {
  TempDir dir;
  // A directory cannot be written as a file by any user, so this refusal needs no unprivileged
  // child.
  ASSERT_EQ(::mkdir(kConfigFileName, 0755), 0);
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  FakeFrame frame;
  SaveSettings(&frame);
  EXPECT_EQ(boxes.boxes, std::vector<RecordedBox>{kSaveError});
  EXPECT_TRUE(std::filesystem::is_directory(kConfigFileName));
  EXPECT_TRUE(frame.calls.empty());
  EXPECT_TRUE(OtherFiles().empty());
}

// A write that fails part way (the file size limit stands in for a full disk):
// one box, the old file whole, no new file left behind.
TEST(SaveSettings, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  // 2020 bytes, far above the limit of 100. If this file were overwritten, the limit would also
  // stop the old text from being put back, so it survives only when the new text goes to a
  // separate file first.
  const std::string old = "# kept\r\nIOPort=1\r\n" + std::string(2000, '#') + "\r\n";
  dir.Write(kConfigFileName, old);
  int result = test::RunInChild(
      [] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 50;
        RecordingMessageBoxes boxes;
        test::ProcessServices process;
        SaveSettings(nullptr);
        if (boxes.boxes != std::vector<RecordedBox>{kSaveError}) {
          std::fprintf(stderr, "%zu boxes instead of one FEHLER box\n", boxes.boxes.size());
          return 1;
        }
        return 0;
      },
      /*as_nobody=*/false);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir.Read(kConfigFileName), old);
  EXPECT_TRUE(OtherFiles().empty());
}

TEST(SaveSettings, WritesToTheGivenPath) {
  TempDir dir;
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  test::ProcessServices process;
  SaveSettingsTo("sub/other.ini", nullptr);
  EXPECT_EQ(dir.Read("sub/other.ini"), kDefaultFile);
  // A default-made directory_iterator is the end, so the distance is the number of entries. One
  // entry means that no helper file was left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("sub"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace tempul
