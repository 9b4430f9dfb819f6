// The I/O port dialog against a double of its controls: what it shows when
// it opens, the enabling of the initialisation fields, the presets, the
// hexadecimal fields, and that Settings change only on "~Eingabe".
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/HexField.h"
#include "dialogs/IoPortDialog.h"
#include "ports/Ports.h"
#include "resources/DialogIds.h"
#include "settings/Settings.h"
#include "support/DialogDouble.h"
#include "support/ProcessServices.h"
#include "support/SettingsFields.h"

namespace tempul {
namespace {

using test::DefaultsWith;
using test::DialogDouble;
using test::SettingsSnapshot;

// Tests start with no remembered bit and drive a double of the dialog, then look at its controls
// or at a snapshot of Settings. Tests that go through several cases put the settings or the
// remembered bit back themselves, as SetUp runs once per test and not once per case.
class IoPortDialogTest : public ::testing::Test {
 protected:
  // The shown bit outlives the dialog, so without this a mask with none of bits 0-7 would open at
  // a column left over from an earlier test.
  void SetUp() override { IoPortShownBit = 0; }
  test::ProcessServices process_;
};

// The order is fixed: port, mask, then port and mask of the initialisation, then of the
// deinitialisation. The expected lists below depend on it.
std::vector<std::string> FieldTexts(const DialogDouble& d) {
  std::vector<std::string> texts;
  for (int id : {IDC_IO_PORT, IDC_IO_MASK, IDC_IO_INITPORT, IDC_IO_INITMASK, IDC_IO_DEINITPORT,
                 IDC_IO_DEINITMASK})
    texts.push_back(d[id].text);
  return texts;
}

// The expected state is passed in so that all four controls must agree with it. With a mixed group
// both InitFieldsEnabled(d, true) and InitFieldsEnabled(d, false) return false, which a plain "are
// they enabled" could not tell from all disabled.
bool InitFieldsEnabled(const DialogDouble& d, bool expected) {
  bool all = true;
  for (int id : {IDC_IO_INITPORT_LABEL, IDC_IO_INITPORT, IDC_IO_INITMASK_LABEL, IDC_IO_INITMASK})
    all = all && d[id].enabled == expected;
  return all;
}

// Kept apart from the initialisation group because each check box governs its own four controls,
// labels included.
bool DeinitFieldsEnabled(const DialogDouble& d, bool expected) {
  bool all = true;
  for (int id :
       {IDC_IO_DEINITPORT_LABEL, IDC_IO_DEINITPORT, IDC_IO_DEINITMASK_LABEL, IDC_IO_DEINITMASK})
    all = all && d[id].enabled == expected;
  return all;
}

TEST_F(IoPortDialogTest, DefaultsOpenWithTheirFieldsAndTheInitialisationGreyedOut) {
  DialogDouble d(DLG_IOPORT);
  d.Open();
  // The texts are hexadecimal without prefix or leading zeros: port 0x201 reads "201".
  EXPECT_EQ(FieldTexts(d), (std::vector<std::string>{"201", "80", "0", "0", "0", "0"}));
  EXPECT_EQ(d[IDC_IO_INVERT].check, 0);
  EXPECT_EQ(d[IDC_IO_INIT].check, 0);
  EXPECT_EQ(d[IDC_IO_DEINIT].check, 0);
  EXPECT_TRUE(InitFieldsEnabled(d, false));
  EXPECT_TRUE(DeinitFieldsEnabled(d, false));
  // The value set is a display; everything else stays usable.
  EXPECT_FALSE(d[IDC_IO_BITS].enabled);
  for (int id : {IDC_IO_PORT, IDC_IO_MASK, IDC_IO_INVERT, IDC_IO_INIT, IDC_IO_DEINIT,
                 IDC_IO_AUTOSCAN, IDC_IO_JOYSTICK, IDC_IO_COM1, IDC_IO_COM2, IDC_IO_LPT1,
                 IDC_IO_LPT2, IDC_IO_OK, IDC_IO_CANCEL})
    EXPECT_TRUE(d[id].enabled) << id;
  EXPECT_FALSE(d.closed());
}

TEST_F(IoPortDialogTest, OpensWithTheSettingsInHexAndTheFlagsAsCheckStates) {
  Settings.IOPort = 0x3FE;
  Settings.IOMask = 0x10;
  Settings.IOInvert = 1;
  Settings.InitDecoder = 1;
  Settings.InitPort = 0x3FC;
  Settings.InitMask = 3;
  Settings.DeinitDecoder = 0;
  // The field is filled although its flag is 0: greying out a field does not blank it.
  Settings.DeinitPort = 0xABCD;
  Settings.DeinitMask = 0;
  DialogDouble d(DLG_IOPORT);
  d.Open();
  EXPECT_EQ(FieldTexts(d), (std::vector<std::string>{"3FE", "10", "3FC", "3", "ABCD", "0"}));
  EXPECT_EQ(d[IDC_IO_INVERT].check, 1);
  EXPECT_EQ(d[IDC_IO_INIT].check, 1);
  EXPECT_TRUE(InitFieldsEnabled(d, true));
  EXPECT_TRUE(DeinitFieldsEnabled(d, false));
}

// The flags pass their low 16 bits as the check state.
TEST_F(IoPortDialogTest, FlagsOtherThanOneShowByTheirLowSixteenBits) {
  // 5 keeps its value as the check state and still enables the fields. 0x10000 is not zero either,
  // but its low 16 bits are, so that box opens unchecked and its fields stay greyed.
  Settings.InitDecoder = 5;
  Settings.DeinitDecoder = 0x10000;
  DialogDouble d(DLG_IOPORT);
  d.Open();
  EXPECT_EQ(d[IDC_IO_INIT].check, 5);
  EXPECT_TRUE(InitFieldsEnabled(d, true));
  EXPECT_EQ(d[IDC_IO_DEINIT].check, 0);
  EXPECT_TRUE(DeinitFieldsEnabled(d, false));
}

// The column is 8 minus the bit number, as bit 7 stands at the left. Mask 0x18 has bits 3 and 4;
// the higher one, 4, gives column 4. Mask 0x100 with bit 3 remembered gives 8 - 3 = 5.
TEST_F(IoPortDialogTest, TheValueSetShowsTheHighestMaskBitOfTheLowByte) {
  struct Case {
    uint16_t mask;
    int remembered;  // the bit shown at the previous opening
    int column;
  };
  const Case cases[] = {
      {0x80, 0, 1},  {0x01, 0, 8},  {0x81, 0, 1}, {0x18, 0, 4},
      {0x100, 0, 8},  // none of bits 0-7: the previous opening's bit, 0 at first
      {0x100, 3, 5}, {0x0000, 6, 2},
  };
  for (const Case& c : cases) {
    Settings.IOMask = c.mask;
    IoPortShownBit = c.remembered;
    DialogDouble d(DLG_IOPORT);
    d.Open();
    EXPECT_EQ(d[IDC_IO_BITS].selected_row, 1) << c.mask;
    EXPECT_EQ(d[IDC_IO_BITS].selected_column, c.column) << c.mask;
    EXPECT_FALSE(d[IDC_IO_BITS].enabled);
  }
}

TEST_F(IoPortDialogTest, TheLastShownBitIsRememberedForTheNextOpening) {
  Settings.IOMask = 0x04;
  // This dialog is gone at the end of the statement, so what the next one shows cannot come from
  // the object. Mask 0x04 is bit 2, hence column 6 below even though the mask is then 0.
  DialogDouble(DLG_IOPORT).Open();
  Settings.IOMask = 0;
  DialogDouble d(DLG_IOPORT);
  d.Open();
  EXPECT_EQ(d[IDC_IO_BITS].selected_column, 6);
}

TEST_F(IoPortDialogTest, CheckBoxClicksEnableAndDisableTheirFields) {
  DialogDouble d(DLG_IOPORT);
  d.Open();
  d.Click(IDC_IO_INIT);
  EXPECT_TRUE(InitFieldsEnabled(d, true));
  EXPECT_TRUE(DeinitFieldsEnabled(d, false));
  d.Click(IDC_IO_DEINIT);
  EXPECT_TRUE(DeinitFieldsEnabled(d, true));
  // The second click unchecks the box again; the other group must keep the state its own box gave
  // it.
  d.Click(IDC_IO_INIT);
  EXPECT_TRUE(InitFieldsEnabled(d, false));
  EXPECT_TRUE(DeinitFieldsEnabled(d, true));
  // Any notification applies the rule, typing into a field too.
  d.Type(IDC_IO_PORT, "378");
  EXPECT_TRUE(InitFieldsEnabled(d, false));
  EXPECT_TRUE(DeinitFieldsEnabled(d, true));
  EXPECT_FALSE(d[IDC_IO_BITS].enabled);
}

// Each preset fills the controls it names; the enabling follows them.
TEST_F(IoPortDialogTest, PresetsFillThePortAndTheInitialisationControls) {
  struct Case {
    int button;
    std::vector<std::string> fields;  // 600, 601, 605, 606, 607, 608
    int init, deinit;
  };
  // The zeros in the joystick and LPT rows are the defaults left standing, since these presets
  // clear the two boxes but write no initialisation fields. The COM rows show "03" and "00" with
  // the leading zero, as the preset's own text is put in the field and not a formatted number.
  const Case cases[] = {
      {IDC_IO_JOYSTICK, {"201", "80", "0", "0", "0", "0"}, 0, 0},
      {IDC_IO_COM1, {"3FE", "80", "3FC", "03", "3FC", "00"}, 1, 1},
      {IDC_IO_COM2, {"2FE", "80", "2FC", "03", "2FC", "00"}, 1, 1},
      {IDC_IO_LPT1, {"379", "80", "0", "0", "0", "0"}, 0, 0},
      {IDC_IO_LPT2, {"279", "80", "0", "0", "0", "0"}, 0, 0},
  };
  for (const Case& c : cases) {
    SetDefaultSettings();
    const auto before = SettingsSnapshot();
    DialogDouble d(DLG_IOPORT);
    d.Open();
    // The inversion is off by default; switching it on first makes a preset that cleared it show
    // up.
    d.Click(IDC_IO_INVERT);
    d.Press(c.button);
    EXPECT_EQ(FieldTexts(d), c.fields) << c.button;
    EXPECT_EQ(d[IDC_IO_INIT].check, c.init) << c.button;
    EXPECT_EQ(d[IDC_IO_DEINIT].check, c.deinit) << c.button;
    EXPECT_TRUE(InitFieldsEnabled(d, c.init == 1)) << c.button;
    EXPECT_TRUE(DeinitFieldsEnabled(d, c.deinit == 1)) << c.button;
    EXPECT_EQ(d[IDC_IO_INVERT].check, 1) << "no preset touches the inversion";
    EXPECT_EQ(SettingsSnapshot(), before) << "a preset changes only the controls";
    EXPECT_FALSE(d.closed());
  }
}

TEST_F(IoPortDialogTest, Com1ThenEingabeStoresTheSerialPort) {
  DialogDouble d(DLG_IOPORT);
  d.Open();
  d.Press(IDC_IO_COM1);
  d.Press(IDC_IO_OK);
  EXPECT_EQ(d.result(), 1);
  const auto stored = SettingsSnapshot();
  // The snapshot is decimal: 0x3FE is 1022 and 0x3FC is 1020. IOMask is not listed because the
  // preset's 80 equals the default.
  EXPECT_EQ(stored, DefaultsWith({{"IOPort", "1022"},
                                              {"InitDecoder", "1"},
                                              {"InitPort", "1020"},
                                              {"InitMask", "3"},
                                              {"DeinitDecoder", "1"},
                                              {"DeinitPort", "1020"},
                                              {"DeinitMask", "0"}}));
}

// Port, mask and both boxes return to the defaults, but the four texts written by COM1 remain.
// They are stored from the greyed fields, so only these four can differ from the defaults.
TEST_F(IoPortDialogTest, JoystickAfterCom1KeepsTheGreyedFieldsAndStoresThem) {
  DialogDouble d(DLG_IOPORT);
  d.Open();
  d.Press(IDC_IO_COM1);
  d.Press(IDC_IO_JOYSTICK);
  EXPECT_EQ(FieldTexts(d), (std::vector<std::string>{"201", "80", "3FC", "03", "3FC", "00"}));
  EXPECT_EQ(d[IDC_IO_INIT].check, 0);
  EXPECT_EQ(d[IDC_IO_DEINIT].check, 0);
  EXPECT_TRUE(InitFieldsEnabled(d, false));
  EXPECT_TRUE(DeinitFieldsEnabled(d, false));
  d.Press(IDC_IO_OK);
  const auto stored = SettingsSnapshot();
  EXPECT_EQ(stored, DefaultsWith({{"InitPort", "1020"},
                                              {"InitMask", "3"},
                                              {"DeinitPort", "1020"},
                                              {"DeinitMask", "0"}}));
}

TEST_F(IoPortDialogTest, EingabeTakesEveryFieldAndFlagBack) {
  // The box opens with check state 7 and is never clicked, so the 1 comes from storing alone.
  Settings.InitDecoder = 7;  // stored back as 1
  DialogDouble d(DLG_IOPORT);
  d.Open();
  d.Type(IDC_IO_PORT, "278");
  d.Type(IDC_IO_MASK, "40");
  d.Click(IDC_IO_INVERT);
  d.Type(IDC_IO_INITPORT, "27A");
  d.Type(IDC_IO_INITMASK, "ff");
  d.Click(IDC_IO_DEINIT);
  d.Type(IDC_IO_DEINITPORT, "27a");
  d.Type(IDC_IO_DEINITMASK, "0x1");
  d.Press(IDC_IO_OK);
  EXPECT_TRUE(d.closed());
  EXPECT_EQ(d.result(), 1);
  const auto stored = SettingsSnapshot();
  // 0x278 is 632, 0x40 is 64, 0x27A is 634 and 0xff is 255; small letters and a 0x prefix are read
  // alike.
  EXPECT_EQ(stored, DefaultsWith({{"IOPort", "632"},
                                              {"IOMask", "64"},
                                              {"IOInvert", "1"},
                                              {"InitDecoder", "1"},
                                              {"InitPort", "634"},
                                              {"InitMask", "255"},
                                              {"DeinitDecoder", "1"},
                                              {"DeinitPort", "634"},
                                              {"DeinitMask", "1"}}));
}

// Whether the port waits have been woken since the last look.
bool PortWaitsWoken() {
  uint64_t count = 0;
  // Anything but a full eight-byte count means no wake.
  return ::read(PortWakeFd(), &count, sizeof count) == sizeof count && count > 0;
}

// The I/O thread may be blocked waiting for an edge at the old port: the
// new settings wake it; a cancelled dialog changes nothing to wake it for.
TEST_F(IoPortDialogTest, EingabeWakesThePortWaits) {
  // The look at the start of each round uses up a wake left from before, so the one at the end
  // tells only of this dialog.
  for (bool confirm : {true, false}) {
    (void)PortWaitsWoken();
    DialogDouble d(DLG_IOPORT);
    d.Open();
    d.Type(IDC_IO_MASK, "1");
    d.Press(confirm ? IDC_IO_OK : IDC_IO_CANCEL);
    EXPECT_EQ(PortWaitsWoken(), confirm);
  }
}

TEST_F(IoPortDialogTest, AbbruchAndEscAfterChangesLeaveSettingsAlone) {
  for (bool escape : {false, true}) {
    SetDefaultSettings();
    const auto before = SettingsSnapshot();
    DialogDouble d(DLG_IOPORT);
    d.Open();
    // A preset, a typed text and a click are all tried, so that no kind of change reaches Settings
    // early.
    d.Press(IDC_IO_COM2);
    d.Type(IDC_IO_MASK, "1");
    d.Click(IDC_IO_INVERT);
    if (escape)
      d.Escape();
    else
      d.Press(IDC_IO_CANCEL);
    EXPECT_TRUE(d.closed());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(SettingsSnapshot(), before);
  }
}

TEST_F(IoPortDialogTest, FieldTextsAreParsedAsHexadecimalIntoTheLowSixteenBits) {
  struct Case {
    const char* text;
    uint16_t stored;
  };
  // Reading skips leading blanks, takes a sign and a 0x prefix, and stops at the first character
  // that is no hexadecimal digit: "3FEh" gives 0x3FE, "- 1" gives 0. The value is first limited to
  // signed 32 bits and then cut to 16: "80000000" becomes 0x7FFFFFFF and stores 0xFFFF, while
  // "-80000001" becomes -0x80000000 and stores 0.
  const Case cases[] = {
      {"3fe", 0x3FE},   {"0x3FE", 0x3FE},   {"3FEh", 0x3FE},    {"  3FE", 0x3FE},
      {"\t 3FE x", 0x3FE}, {"", 0},          {"xyz", 0},         {"12345", 0x2345},
      {"-1", 0xFFFF},   {"+10", 0x10},      {"0X1f", 0x1F},     {"0x", 0},
      {"0xg1", 0},      {"- 1", 0},         {"-0x10", 0xFFF0},  {"FFFFFFFF", 0xFFFF},
      {"7FFFFFFF", 0xFFFF}, {"80000000", 0xFFFF}, {"-80000000", 0x0000},
      {"-80000001", 0x0000}, {"123456789ABCDEF0123", 0xFFFF}, {"1 2", 1},
  };
  for (const Case& c : cases) {
    // The default mask is 0x80, so a case that expects 0 passes only if the field was really
    // stored.
    SetDefaultSettings();
    DialogDouble d(DLG_IOPORT);
    d.Open();
    d.Type(IDC_IO_MASK, c.text);
    d.Press(IDC_IO_OK);
    EXPECT_EQ(Settings.IOMask, c.stored) << '"' << c.text << '"';
  }
}

// The parse itself, with its saturation at the signed 32-bit limits.
TEST(HexFieldTest, ParsesLikeTheFieldsNeed) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int. In
  // "0x0x1" the prefix is taken once; the digit 0 follows and the second x ends the number.
  const Case cases[] = {
      {"0", 0},
      {"7FFFFFFF", 2147483647},
      {"80000000", 2147483647},
      {"FFFFFFFFFFFF", 2147483647},
      {"-80000000", -2147483647 - 1},
      {"-80000001", -2147483647 - 1},
      {"-FFFFFFFFFFFFFFFFFFFF", -2147483647 - 1},
      {"-7FFFFFFF", -2147483647},
      {"12345", 0x12345},
      {"  -0x1A;", -0x1A},
      {"+", 0},
      {"0x0x1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexField(c.text), c.value) << c.text;
  EXPECT_EQ(HexText(0x201), "201");
  EXPECT_EQ(HexText(0), "0");
  // The argument counts as unsigned: all bits set gives eight digits and not "-1".
  EXPECT_EQ(HexText(0xFFFFFFFFu), "FFFFFFFF");
}

// Disabled fields are read like enabled ones.
TEST_F(IoPortDialogTest, GreyedFieldsAreStoredToo) {
  Settings.InitDecoder = 1;
  DialogDouble d(DLG_IOPORT);
  d.Open();
  d.Type(IDC_IO_INITPORT, "3FC");
  // The box was checked at opening, so this click greys the field after its text was typed. The
  // port must be stored although the flag goes to 0.
  d.Click(IDC_IO_INIT);
  EXPECT_FALSE(d[IDC_IO_INITPORT].enabled);
  d.Press(IDC_IO_OK);
  EXPECT_EQ(Settings.InitDecoder, 0);
  EXPECT_EQ(Settings.InitPort, 0x3FC);
}

}  // namespace
}  // namespace tempul
