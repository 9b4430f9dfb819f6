// The time settings dialog against a double of its controls.
#include <gtest/gtest.h>

#include "dialogs/TimeSettingsDialog.h"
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

class TimeSettingsDialogTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture, and with it a new process_, for each test. The tests count on
  // starting from the default settings and assign only what differs; a loop that needs the
  // defaults in each pass calls SetDefaultSettings itself.
  test::ProcessServices process_;
};

TEST_F(TimeSettingsDialogTest, DefaultsOpenWithTheClockSetAndTheOffsetUsable) {
  DialogDouble d(DLG_TIMESETTINGS);
  d.Open();
  EXPECT_EQ(d[IDC_TS_SETSYSTIME].check, 1);
  EXPECT_EQ(d[IDC_TS_DOUBLECHECK].check, 0);
  EXPECT_EQ(d[IDC_TS_DELTA].value, 0);
  EXPECT_EQ(d[IDC_TS_DELTA].lower, -12);
  EXPECT_EQ(d[IDC_TS_DELTA].upper, 12);
  EXPECT_TRUE(d[IDC_TS_DELTA].enabled);
  EXPECT_TRUE(d[IDC_TS_DELTA_LABEL].enabled);
  EXPECT_TRUE(d[IDC_TS_DOUBLECHECK].enabled);
}

// With the clock not set the offset is greyed out from the start, as after
// any click.
TEST_F(TimeSettingsDialogTest, ClockNotSetOpensWithTheOffsetGreyedOut) {
  Settings.SetSysTime = 0;
  DialogDouble d(DLG_TIMESETTINGS);
  d.Open();
  EXPECT_EQ(d[IDC_TS_SETSYSTIME].check, 0);
  EXPECT_FALSE(d[IDC_TS_DELTA].enabled);
  EXPECT_FALSE(d[IDC_TS_DELTA_LABEL].enabled);
  // The rule covers the offset and its label only; the double check can be used with the clock set
  // or not.
  EXPECT_TRUE(d[IDC_TS_DOUBLECHECK].enabled);
}

// An offset beyond the limits (only a hand-edited TEMPUL.INI has one) shows
// as the nearest limit and stays as it was unless confirmed.
TEST_F(TimeSettingsDialogTest, OffsetsOutsideTheLimitsShowAsTheNearestLimit) {
  // shown is both the value the control opens with and the value stored on confirming.
  struct Case {
    int32_t stored;
    int32_t shown;
  };
  // Both limits, values just and far beyond them, and the ends of int32_t. The lowest is written
  // as a subtraction because 2147483648 does not fit an int, so its negation would be a narrowing
  // conversion in the braces.
  for (const Case& c : {Case{-12, -12}, Case{12, 12}, Case{13, 12}, Case{-100, -12},
                        Case{2147483647, 12}, Case{-2147483647 - 1, -12}}) {
    Settings.DeltaTime = c.stored;
    DialogDouble cancelled(DLG_TIMESETTINGS);
    cancelled.Open();
    EXPECT_EQ(cancelled[IDC_TS_DELTA].value, c.shown) << c.stored;
    // Cancelling comes first: confirming overwrites the stored value, 13 becoming 12, and would
    // leave nothing out of range to keep.
    cancelled.Press(IDC_TS_CANCEL);
    EXPECT_EQ(Settings.DeltaTime, c.stored);
    DialogDouble confirmed(DLG_TIMESETTINGS);
    confirmed.Open();
    confirmed.Press(IDC_TS_OK);
    EXPECT_EQ(Settings.DeltaTime, c.shown);
  }
}

TEST_F(TimeSettingsDialogTest, UncheckingTheClockGreysTheOffsetAndEingabeStillStoresIt) {
  DialogDouble d(DLG_TIMESETTINGS);
  d.Open();
  // The offset is moved while its control is still enabled; the click that follows greys it out,
  // yet -1 must reach the settings.
  d.SpinTo(IDC_TS_DELTA, -1);
  d.Click(IDC_TS_SETSYSTIME);
  EXPECT_FALSE(d[IDC_TS_DELTA].enabled);
  EXPECT_FALSE(d[IDC_TS_DELTA_LABEL].enabled);
  d.Click(IDC_TS_DOUBLECHECK);
  EXPECT_FALSE(d[IDC_TS_DELTA].enabled) << "every notification applies the rule";
  d.Press(IDC_TS_OK);
  EXPECT_TRUE(d.closed());
  EXPECT_EQ(d.result(), 0);
  const auto stored = SettingsSnapshot();
  // The whole snapshot is compared, so a change to any other setting in it fails too.
  EXPECT_EQ(stored, DefaultsWith({{"SetSysTime", "0"}, {"DeltaTime", "-1"}, {"DoubleCheck", "1"}}));
}

TEST_F(TimeSettingsDialogTest, RecheckingTheClockEnablesTheOffsetAgain) {
  Settings.SetSysTime = 0;
  DialogDouble d(DLG_TIMESETTINGS);
  d.Open();
  d.Click(IDC_TS_SETSYSTIME);
  EXPECT_TRUE(d[IDC_TS_DELTA].enabled);
  EXPECT_TRUE(d[IDC_TS_DELTA_LABEL].enabled);
}

TEST_F(TimeSettingsDialogTest, SpinningStopsAtTheLimitsAndEingabeStoresThem) {
  for (int32_t target : {-12, -20, 12, 99}) {
    // Without the reset, the pass for -20 would start at the -12 stored by the pass before and
    // succeed even if spinning did nothing.
    SetDefaultSettings();
    DialogDouble d(DLG_TIMESETTINGS);
    d.Open();
    d.SpinTo(IDC_TS_DELTA, target);
    d.Press(IDC_TS_OK);
    EXPECT_EQ(Settings.DeltaTime, target < 0 ? -12 : 12) << target;
  }
}

TEST_F(TimeSettingsDialogTest, EingabeStoresAllThreeAsZeroOrOne) {
  Settings.SetSysTime = 5;
  Settings.DoubleCheck = 3;
  Settings.DeltaTime = 2;
  DialogDouble d(DLG_TIMESETTINGS);
  d.Open();
  // The box receives the stored 5 unchanged, and any such non-zero value counts as set for the
  // offset; only confirming turns 5 and 3 into 1.
  EXPECT_EQ(d[IDC_TS_SETSYSTIME].check, 5);
  EXPECT_TRUE(d[IDC_TS_DELTA].enabled);
  d.Press(IDC_TS_OK);
  const auto stored = SettingsSnapshot();
  EXPECT_EQ(stored, DefaultsWith({{"SetSysTime", "1"}, {"DeltaTime", "2"}, {"DoubleCheck", "1"}}));
}

TEST_F(TimeSettingsDialogTest, AbbruchAndEscAfterChangingEverythingStoreNothing) {
  for (bool escape : {false, true}) {
    SetDefaultSettings();
    const auto before = SettingsSnapshot();
    DialogDouble d(DLG_TIMESETTINGS);
    d.Open();
    d.SpinTo(IDC_TS_DELTA, 5);
    d.Click(IDC_TS_SETSYSTIME);
    d.Click(IDC_TS_DOUBLECHECK);
    if (escape)
      d.Escape();
    else
      d.Press(IDC_TS_CANCEL);
    EXPECT_TRUE(d.closed());
    // Confirming gives 0 as well, so the result does not tell the two ways of closing apart; only
    // the settings do.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(SettingsSnapshot(), before);
  }
}

}  // namespace
}  // namespace tempul
