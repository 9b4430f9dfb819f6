// Reading TEMPUL.INI: which bytes set which fields and which lines give which
// boxes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/ProcessServices.h"
#include "support/RecordingMessageBoxes.h"
#include "support/SettingsBoxes.h"
#include "support/SettingsFields.h"
#include "support/TempDir.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigFileLines.h"
#include "settings/Settings.h"

namespace tempul {
namespace {

using test::Invalid;
using test::RecordedBox;
using test::RecordingMessageBoxes;
using test::SettingsValues;
using test::TempDir;
using test::TooLong;

// One row is used by two tests, once through a file and once from memory, so expectations must
// hold for both ways in.
struct ReadCase {
  const char* name;
  std::string bytes;
  // A field set back to its default needs no entry: in same_key_twice_last_wins, BeepSync ends at
  // 1 and AutoExit at 0, and the row lists no changes.
  SettingsValues changes;  // fields that differ from the defaults afterwards
  // Compared as a whole vector, so the number, the order, and each title, text and style must
  // match; an empty list asserts silence.
  std::vector<RecordedBox> boxes;
};

// The explicit length lets bytes after a NUL survive, where construction from the bare literal
// would stop at the first one. n leaves out the literal's own terminator: "IOPort=5", the NUL and
// "9\n" make 8 + 1 + 2 = 11.
std::string S(const char* bytes, std::size_t n) { return std::string(bytes, n); }
std::string Rep(std::size_t n, char c) { return std::string(n, c); }

// The longest font text that is accepted: 76 + 2 = 78 characters. It must stay above kReadCases,
// because objects in one source file are initialized in order and the table copies these strings
// while it is being built.
const std::string k78 = Rep(76, 'x') + ".Y";
// One character over the limit. Such a value is refused whole, not cut, so a font set by an
// earlier line stays.
const std::string k79 = k78 + "Z";

// Worked sums behind the less obvious rows: 65706 - 65536 = 170 in 16 bits, and 4294967301 - 2^32
// = 5. A piece holds at most 129 characters with its line end counted in, so "#" and 127 more
// still fit with "\n", while "#" and 128 more leave the line end as a piece of its own, which
// gives no box. In setting_129_value_122_cut the value is 120 blanks and "42"; the cut to 121
// drops the "2" and leaves 4. In comment_200, 200 - 129 = 71 characters become a new line that is
// not a comment.
const ReadCase kReadCases[] = {
    // Numbers.
    {"decimal", "IOPort=201\n", {{"IOPort", "201"}}, {}},
    {"hex_prefix_stops_at_x", "IOPort=0x201\n", {{"IOPort", "0"}}, {}},
    {"minus_one_in_16_bits", "IOPort=-1\n", {{"IOPort", "65535"}}, {}},
    {"low_16_bits", "SyncLen=65706\n", {{"SyncLen", "170"}}, {}},
    {"negative", "DeltaTime=-5\n", {{"DeltaTime", "-5"}}, {}},
    {"wraps_in_32_bits", "WinPosX=4294967301\n", {{"WinPosX", "5"}}, {}},
    {"beyond_int32_max", "WinPosY=2147483648\n", {{"WinPosY", "-2147483648"}}, {}},
    {"int32_min", "WinSizX=-2147483648\n", {{"WinSizX", "-2147483648"}}, {}},
    {"negated_after_wrap", "WinSizY=-4294967297\n", {{"WinSizY", "-1"}}, {}},
    {"blank_then_word_after_digits", "BitLen= 12abc\n", {{"BitLen", "12"}}, {}},
    {"all_white_space_skipped", "BitLen=\t\v\f\r 7\n", {{"BitLen", "7"}}, {}},
    {"plus_sign", "BitLen=+3\n", {{"BitLen", "3"}}, {}},
    {"two_signs", "BitLen=+-3\n", {{"BitLen", "0"}}, {}},
    {"blank_after_sign", "BitLen=- 3\n", {{"BitLen", "0"}}, {}},
    {"empty_value", "BitLen=\n", {{"BitLen", "0"}}, {}},
    {"flag_kept_as_read", "HideWin=7\nIOInvert=-7\n", {{"HideWin", "7"}, {"IOInvert", "-7"}}, {}},
    {"further_equals_in_value", "IOMask=3=4\n", {{"IOMask", "3"}}, {}},
    {"same_key_twice_last_wins", "BeepSync=0\nBeepSync=1\nAutoExit=1\nAutoExit=0\n", {}, {}},
    {"same_key_twice_first_zero", "DrawCircle=0\nDrawCircle=1\n", {{"DrawCircle", "1"}}, {}},
    // Font text.
    {"font_with_blanks", "FntNameSize=10.System VIO\n", {{"FntNameSize", "10.System VIO"}}, {}},
    {"font_keeps_outer_blanks", "FntNameSize= 8.Helv \n", {{"FntNameSize", " 8.Helv "}}, {}},
    {"font_with_equals", "FntNameSize=a=b\n", {{"FntNameSize", "a=b"}}, {}},
    {"font_empty", "FntNameSize=\n", {{"FntNameSize", ""}}, {}},
    {"font_78_taken", "FntNameSize=" + k78 + "\n", {{"FntNameSize", k78}}, {}},
    {"font_79_refused", "FntNameSize=" + k79 + "\n", {}, {TooLong(k79)}},
    {"font_79_keeps_earlier", "FntNameSize=9.Courier\nFntNameSize=" + k79 + "\n",
     {{"FntNameSize", "9.Courier"}}, {TooLong(k79)}},
    // Line ends.
    {"crlf", "IOPort=201\r\nIOMask=4\r\n", {{"IOPort", "201"}, {"IOMask", "4"}}, {}},
    {"lone_cr_is_a_character", "IOPort=5\rIOMask=3\n", {{"IOPort", "5"}}, {}},
    {"lone_cr_in_font", "FntNameSize=a\rb\r\n", {{"FntNameSize", "a\rb"}}, {}},
    {"cr_at_end_of_file", "FntNameSize=ab\r", {{"FntNameSize", "ab\r"}}, {}},
    {"cr_before_crlf", "\r\r\n", {}, {Invalid("\r\n")}},
    {"crlf_is_an_empty_line", "\r\n\r\nIOMask=1\r\n", {{"IOMask", "1"}}, {}},
    {"last_line_without_line_end", "IOMask=7", {{"IOMask", "7"}}, {}},
    {"ctrl_z_last_byte_dropped", "FntNameSize=ab\x1A", {{"FntNameSize", "ab"}}, {}},
    {"ctrl_z_after_last_line", "IOPort=5\r\n\x1A", {{"IOPort", "5"}}, {}},
    {"ctrl_z_not_last_is_a_character", "FntNameSize=ab\x1A\x1A", {{"FntNameSize", "ab\x1A"}}, {}},
    {"ctrl_z_before_line_end", "FntNameSize=ab\x1A\n", {{"FntNameSize", "ab\x1A"}}, {}},
    {"ctrl_z_starting_a_line", "\x1A\nIOPort=5\n", {{"IOPort", "5"}}, {Invalid("\x1A\n")}},
    {"cr_then_ctrl_z_at_end", "FntNameSize=ab\r\x1A", {{"FntNameSize", "ab\r"}}, {}},
    // Keys.
    {"blank_before_equals", "WinPosX =5\n", {}, {Invalid("WinPosX =5\n")}},
    {"blank_before_key", " WinPosX=5\n", {}, {Invalid(" WinPosX=5\n")}},
    {"lower_case_key", "winposx=5\n", {}, {Invalid("winposx=5\n")}},
    {"longer_key", "WinPosXY=5\n", {}, {Invalid("WinPosXY=5\n")}},
    {"prefix_of_key", "WinPos=5\n", {}, {Invalid("WinPos=5\n")}},
    {"key_over_19_chars", "DeinitDecoderDeinitDecoder=1\n", {},
     {Invalid("DeinitDecoderDeinitDecoder=1\n")}},
    {"hash_after_blanks", "  # comment\n", {}, {Invalid("  # comment\n")}},
    {"key_without_equals", "IOPort\n", {}, {Invalid("IOPort\n")}},
    {"key_without_equals_crlf", "IOPort\r\n", {}, {Invalid("IOPort\n")}},
    // The last line without line end and without "=" is the key alone; its
    // value is empty.
    {"key_without_equals_at_end", "IOPort", {{"IOPort", "0"}}, {}},
    {"empty_key", "=5\n", {}, {Invalid("=5\n")}},
    {"boxes_in_file_order", "a\nIOMask=2\nb=1\n", {{"IOMask", "2"}}, {Invalid("a\n"), Invalid("b=1\n")}},
    {"earlier_value_stays_after_bad_line", "IOMask=2\nIOMask =3\n", {{"IOMask", "2"}},
     {Invalid("IOMask =3\n")}},
    {"empty_file", "", {}, {}},
    {"comments_only", "# a\n#b\n#\n", {}, {}},
    {"ends_with_comment_and_empty_line", "IOMask=9\n# end\n\n", {{"IOMask", "9"}}, {}},
    // Pieces of 129 characters.
    {"comment_128_whole", "#" + Rep(127, 'c') + "\nIOMask=1\n", {{"IOMask", "1"}}, {}},
    {"comment_129_line_end_alone", "#" + Rep(128, 'c') + "\nIOMask=1\n", {{"IOMask", "1"}}, {}},
    {"comment_129_crlf_alone", "#" + Rep(128, 'c') + "\r\nIOMask=1\r\n", {{"IOMask", "1"}}, {}},
    {"comment_130_rest_is_a_line", "#" + Rep(129, 'c') + "\n", {}, {Invalid("c\n")}},
    {"comment_130_rest_is_a_comment", "#" + Rep(128, 'c') + "#\n", {}, {}},
    {"comment_200", "#" + Rep(199, 'c') + "\n", {}, {Invalid(Rep(71, 'c') + "\n")}},
    {"comment_rest_is_a_setting", "#" + Rep(128, 'c') + "IOPort=9\n", {{"IOPort", "9"}}, {}},
    {"setting_128_whole", "IOPort=" + Rep(119, ' ') + "42\n", {{"IOPort", "42"}}, {}},
    {"setting_129_line_end_alone", "WinPosX=" + Rep(119, ' ') + "42\n", {{"WinPosX", "42"}}, {}},
    // A value longer than 121 characters is cut to its first 121.
    {"setting_129_value_122_cut", "IOPort=" + Rep(120, ' ') + "42\n", {{"IOPort", "4"}}, {}},
    {"value_over_121_cut", "IOPort=" + Rep(121, '0') + "7\n", {{"IOPort", "0"}}, {}},
    {"value_121_whole", "IOPort=" + Rep(120, '0') + "7\n", {{"IOPort", "7"}}, {}},
    {"setting_split_rest_invalid", "BitLen=12" + Rep(130, 'a') + "\n", {{"BitLen", "12"}},
     {Invalid(Rep(10, 'a') + "\n")}},
    {"piece_of_piece", "x" + Rep(257, 'y') + "\n", {},
     {Invalid("x" + Rep(128, 'y')), Invalid(Rep(129, 'y'))}},
    // NUL bytes are ordinary characters.
    {"nul_ends_number", S("IOPort=5\0" "9\n", 11), {{"IOPort", "5"}}, {}},
    {"nul_in_key", S("Win\0PosX=5\n", 11), {}, {Invalid(S("Win\0PosX=5\n", 11))}},
    {"nul_in_font", S("FntNameSize=a\0b\n", 16), {{"FntNameSize", S("a\0b", 3)}}, {}},
    {"nul_line", S("\0\n", 2), {}, {Invalid(S("\0\n", 2))}},
    {"nul_after_key", S("IOPort\0=1\n", 10), {}, {Invalid(S("IOPort\0=1\n", 10))}},
};

// Holds no state; it only ties the row type to the tests, so that each TEST_P below runs once for
// each row.
class ReadLine : public ::testing::TestWithParam<ReadCase> {};

// LoadSettings takes no path and finds the file by its bare name, so the TempDir must exist and
// hold the file before the call.
TEST_P(ReadLine, FileGivesFieldsAndBoxes) {
  const ReadCase& c = GetParam();
  TempDir dir;
  dir.Write(kConfigFileName, c.bytes);
  SettingsValues expected = test::DefaultsWith(c.changes);
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  // Lines that cannot be used do not make the load fail: it returns true for rows that expect
  // boxes, and for the empty file as well.
  EXPECT_TRUE(LoadSettings());
  // The snapshot is compared as a whole, so a line that also disturbs some other field fails here.
  EXPECT_EQ(test::SettingsSnapshot(), expected);
  EXPECT_EQ(boxes.boxes, c.boxes);
}

// Needs no directory. It holds the in-memory path to the same rules for line ends, a final Ctrl-Z
// and piece length, so a change made for only one of the two sources shows up as a difference
// between the tests.
TEST_P(ReadLine, MemoryReadsLikeTheFile) {
  const ReadCase& c = GetParam();
  SettingsValues expected = test::DefaultsWith(c.changes);
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  LoadSettingsFromBytes(c.bytes);
  EXPECT_EQ(test::SettingsSnapshot(), expected);
  EXPECT_EQ(boxes.boxes, c.boxes);
}

// The row name becomes part of the test name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadSettings, NoFileKeepsDefaultsSilently) {
  TempDir dir;
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  // Taken before the load and compared after it, so the test does not depend on what the default
  // values are.
  SettingsValues defaults = test::SettingsSnapshot();
  EXPECT_FALSE(LoadSettings());
  EXPECT_EQ(test::SettingsSnapshot(), defaults);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Anything under the name that is not a regular file is not read (a pipe or a
// device may never end): one box that says so, and the defaults. Run in a
// child with an alarm, so that a reader that waits fails instead of hanging.
struct NotAFile {
  const char* name;
  // Goes word for word into the expected box text, between the parentheses.
  const char* kind;
  // Creates the object under the settings file's name in the current directory and returns 0 on
  // success, as the system calls do. A plain function pointer is enough because the lambdas
  // capture nothing.
  int (*make)();
};

// Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never reports an
// end. The link row expects the kind of its target, so the check has to follow links.
const NotAFile kNotFiles[] = {
    {"directory", "a directory", [] { return ::mkdir(kConfigFileName, 0755); }},
    {"named_pipe", "a named pipe", [] { return ::mkfifo(kConfigFileName, 0644); }},
    {"link_to_dev_zero", "a character device",
     [] { return ::symlink("/dev/zero", kConfigFileName); }},
};

class NotRegular : public ::testing::TestWithParam<NotAFile> {};

TEST_P(NotRegular, OneBoxAndTheDefaults) {
  TempDir dir;
  // Made in the parent, after the TempDir and before the child starts, so that a failed setup is
  // reported as such and not as a wrong result of the reader.
  ASSERT_EQ(GetParam().make(), 0);
  const std::string kind = GetParam().kind;
  // The child reports through its exit code: 1 for a load that claimed success, 2 for changed
  // settings, 3 for wrong boxes. A run stopped by the alarm does not give 0 either, so it fails
  // the check at the end.
  const int result = test::RunInChild(
      [&kind] {
        ::alarm(10);
        RecordingMessageBoxes boxes;
        test::ProcessServices process;
        const SettingsValues defaults = test::SettingsSnapshot();
        if (LoadSettings()) return 1;
        if (test::SettingsSnapshot() != defaults) return 2;
        const std::vector<RecordedBox> expected = {
            {"Configuration load error",
             "TEMPUL.INI is not a regular file (" + kind + ").\n\nThe default settings are used.",
             kErrorBoxStyle}};
        if (boxes.boxes != expected) return 3;
        return 0;
      },
      /*as_nobody=*/false);
  EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotRegular, ::testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A run killed while it wrote TEMPUL.INI leaves its new file; the next start
// removes such files of processes that no longer run, and nothing else.
TEST(LoadSettings, RemovesNewFilesOfEndedRuns) {
  TempDir dir;
  // A child that exits at once supplies a process number that was real and is now free, which is
  // better than an invented number that might belong to a running process.
  const pid_t ended = ::fork();
  // Uses _exit, not exit or return, so that the child runs no destructors or exit handlers and
  // leaves the parent's temporary directory alone.
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  // Without this wait the ended child would remain as a zombie, and its process number would still
  // count as existing.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended);
  // The test's own number stands for a run that is still going on; its file has to stay.
  const std::string alive = std::to_string(::getpid());
  // Only the full form is removed: the settings file's name, ".new-", the number of an ended
  // process, "-" and digits to the end. The rows marked false each break one part of it: a live
  // process, no final number, a letter after it, ".old-", or another file's name.
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"TEMPUL.INI.new-" + dead + "-0", true},
      {"TEMPUL.INI.new-" + dead + "-17", true},
      {"TEMPUL.INI.new-" + alive + "-0", false},
      {"TEMPUL.INI.new-" + dead, false},
      {"TEMPUL.INI.new-" + dead + "-0x", false},
      {"TEMPUL.INI.old-" + dead + "-0", false},
      {"OTHER.INI.new-" + dead + "-0", false},
  };
  // These files set IOPort to 1 and the real one sets only IOMask, so the checks below also show
  // that no leftover was read in place of TEMPUL.INI: IOPort is still its default, 513.
  for (const Case& c : cases) dir.Write(c.name, "IOPort=1\r\n");
  dir.Write(kConfigFileName, "IOMask=4\r\n");
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  EXPECT_TRUE(LoadSettings());
  EXPECT_EQ(static_cast<int>(Settings.IOMask), 4);
  EXPECT_EQ(static_cast<int>(Settings.IOPort), 513);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(c.name), !c.removed) << c.name;
  EXPECT_TRUE(boxes.boxes.empty());
}

// Through a link, the new files lie beside the file the link names.
TEST(LoadSettings, RemovesNewFilesBesideTheLinkedFile) {
  TempDir dir;
  ASSERT_EQ(::mkdir("real", 0755), 0);
  dir.Write("real/settings.ini", "IOMask=4\r\n");
  // A relative link target is resolved from the directory that holds the link, so this reaches
  // real/settings.ini.
  ASSERT_EQ(::symlink("real/settings.ini", kConfigFileName), 0);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  // Built from the target's name and directory, not from TEMPUL.INI, so a cleanup that looks only
  // beside the link would miss it.
  const std::string leftover = "real/settings.ini.new-" + std::to_string(ended) + "-0";
  dir.Write(leftover, "");
  test::ProcessServices process;
  EXPECT_TRUE(LoadSettings());
  EXPECT_EQ(static_cast<int>(Settings.IOMask), 4);
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

// A file that is there but cannot be read is not taken as missing: a box says
// so (the system's reason beside it on standard error), and the defaults.
TEST(LoadSettings, UnreadableFileIsToldAndKeepsDefaults) {
  TempDir dir;
  dir.Write(kConfigFileName, "IOPort=1\n");
  // Mode 0 does not stop root from reading, which is why the load below runs in a child as an
  // unprivileged user.
  ASSERT_EQ(::chmod(kConfigFileName, 0), 0);
  // The other user needs search permission on the directory; without it the refusal would come
  // from the directory and not from the file.
  ASSERT_EQ(::chmod(".", 0755), 0);
  // Exit codes 1, 2 and 3 mean the same as in the test for objects that are not regular files.
  int result = test::RunInChild(
      [] {
        RecordingMessageBoxes boxes;
        test::ProcessServices process;
        SettingsValues defaults = test::SettingsSnapshot();
        if (LoadSettings()) return 1;
        if (test::SettingsSnapshot() != defaults) return 2;
        const std::vector<RecordedBox> expected = {
            {"Configuration load error",
             "TEMPUL.INI cannot be read (Permission denied).\n\nThe default settings are used, "
             "and TEMPUL.INI is not overwritten at the end.",
             kErrorBoxStyle}};
        if (boxes.boxes != expected) return 3;
        return 0;
      },
      /*as_nobody=*/true);
  // A parent directory closed to that user says nothing about the reader, so this is a skip and
  // not a failure. The code has to differ from the 0 to 3 that the child returns itself.
  if (result == test::kChildCannotReachDir) GTEST_SKIP() << "temporary directory not reachable as user 65534";
  EXPECT_EQ(result, 0);
}

// 8128 full pieces of 129 characters, then the last 64 with the line end:
// a box for each of the first 20, then one box with the count of the rest.
TEST(LoadSettings, OneMegabyteLineGivesTwentyBoxesAndTheCount) {
  TempDir dir;
  // 1048576 = 8128 * 129 + 64, so the line does not end on a piece boundary and its last piece is
  // a short one.
  const std::size_t n = 1 << 20;
  dir.Write(kConfigFileName, Rep(n, 'a') + "\nIOMask=5\n");
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  EXPECT_TRUE(LoadSettings());
  ASSERT_EQ(boxes.boxes.size(), 21u);
  EXPECT_EQ(boxes.boxes.front(), Invalid(Rep(129, 'a')));
  // Index 19 is the twentieth box and still shows a piece; an off-by-one in the limit would put
  // the count here.
  EXPECT_EQ(boxes.boxes[19], Invalid(Rep(129, 'a')));
  // The sum is 8128 full pieces + 1 short one - 20 shown = 8109.
  EXPECT_EQ(boxes.boxes.back(),
            (RecordedBox{"Configuration load error",
                         std::to_string(n / kConfigPieceMax + 1 - 20) +
                             " more lines of TEMPUL.INI could not be used.\n\nNo more boxes are "
                             "shown for them.",
                         kErrorBoxStyle}));
  // Reaching the limit silences the boxes but does not stop the reading: the setting after the
  // long line still counts.
  EXPECT_EQ(static_cast<int>(Settings.IOMask), 5);
}

// Each piece is judged as a line of its own. Here every piece of the long line starts with "#"
// again and passes as a comment; with another character after the first, the later pieces would
// give boxes.
TEST(LoadSettings, OneMegabyteCommentOfHashesIsSilent) {
  TempDir dir;
  dir.Write(kConfigFileName, Rep(1 << 20, '#') + "\r\nIOMask=5\r\n");
  RecordingMessageBoxes boxes;
  test::ProcessServices process;
  EXPECT_TRUE(LoadSettings());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(static_cast<int>(Settings.IOMask), 5);
}

// Random bytes: every box is one of the reader's two, each text holds at most
// one piece, and the pieces put together give the bytes back.
TEST(LoadSettings, BinaryGarbage) {
  // The fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 1999, so an empty file can occur too.
    std::string bytes(random() % 2000, '\0');
    for (char& b : bytes) {
      // Mostly line ends, "=", "#" and letters, now and then any byte.
      static const char kLikely[] = "\r\n=#\x1A IOPortMask0123456789";
      // One random number serves twice: its two low bits pick the likely set three times out of
      // four, and the higher bits pick the character. The - 1 keeps the literal's closing NUL out
      // of the set; NUL can still come from the other branch.
      uint32_t r = random();
      b = (r & 3) ? kLikely[(r >> 2) % (sizeof kLikely - 1)] : static_cast<char>(r >> 8);
    }
    TempDir dir;
    dir.Write(kConfigFileName, bytes);
    RecordingMessageBoxes boxes;
    test::ProcessServices process;
    // Whatever the bytes are, a regular file that can be read counts as loaded.
    ASSERT_TRUE(LoadSettings());
    EXPECT_LE(Settings.FntNameSize.size(), kFntNameSizeMax);
    for (const RecordedBox& box : boxes.boxes) {
      EXPECT_EQ(box.style, kErrorBoxStyle);
      if (box.title == "Configuration parameter too long") {
        // The refused value is part of the text, so the text must be longer than the limit that
        // the value broke.
        EXPECT_GT(box.text.size(), kFntNameSizeMax);
      } else {
        ASSERT_EQ(box.title, "Configuration load error");
        // With pieces of 129 the bound is 34 + 129 + 2 = 165, too little for two full pieces
        // (258). The closing box with the count has the same title and also stays below it, at
        // about 80 characters.
        EXPECT_LE(box.text.size(), 34 + kConfigPieceMax + 2);
      }
    }

    // The second half of each round reads the same bytes through the piece reader alone, to show
    // that cutting into pieces loses, repeats and reorders nothing.
    ConfigMemoryBytes memory(bytes);
    ConfigPieceReader reader(memory);
    std::string piece, joined;
    while (reader.Next(piece)) {
      ASSERT_LE(piece.size(), kConfigPieceMax);
      joined += piece;
    }
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Only the CR directly before a LF goes: "\r\r\n" becomes "\r\n". The LF stays, because
      // pieces carry their line end.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      // Ctrl-Z is dropped only as the very last byte, and only once. In "ab\r\x1A" the CR before
      // it stays, since no LF follows it.
      if (bytes[i] == '\x1A' && i + 1 == bytes.size()) continue;
      expected += bytes[i];
    }
    EXPECT_EQ(joined, expected);
  }
}

// Digits add up modulo 2^32 and the sign is applied afterwards, so 2147483648 and -2147483648 both
// give INT32_MIN. Twenty nines are 10^20 - 1, which leaves 1661992959. White space, line ends
// included, is skipped before the number; one sign may follow, and the first character that is not
// a digit ends it. No digits at all give 0.
TEST(ConfigDecimal, Rules) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},           {"0", 0},          {"513", 513},   {"-5", -5},
      {"+5", 5},         {"  \t12abc", 12}, {"x12", 0},     {"0x201", 0},
      {"-", 0},          {"+", 0},          {"--1", 0},     {"2147483647", 2147483647},
      {"2147483648", INT32_MIN}, {"-2147483648", INT32_MIN}, {"4294967296", 0},
      {"4294967301", 5}, {"99999999999999999999", static_cast<int32_t>(1661992959u)},
      {"\n7", 7},        {"007", 7},
  };
  // The quotes in the message make an empty text or leading blanks visible when a row fails.
  for (const Case& c : cases) EXPECT_EQ(ConfigDecimal(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tempul
