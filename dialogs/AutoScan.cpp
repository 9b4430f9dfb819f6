/*
 * Samples an input port on a timer and picks the bit that behaves like a receiver's signal.
 * StartAutoScan clears the shared AutoScan record and starts the timer; each AutoScanStep then
 * stores and shows one byte, and the last one stops the timer and has the samples evaluated. A
 * find goes into the dialog's controls, not into Settings.
 */
#include "dialogs/AutoScan.h"

#include <cstdio>

#include "dialogs/HexField.h"
#include "ports/Ports.h"
#include "resources/DialogIds.h"
#include "window/WindowSystem.h"

namespace tempul {

AutoScanRecord AutoScan;

namespace {

// The cell of bit b: bit 7 leftmost, bit 0 rightmost.
int ColumnOfBit(int bit) { return 8 - bit; }

void ShowSample(DialogControls& dialog, uint8_t byte) {
  for (int bit = 0; bit < 8; ++bit)
    dialog.SetCellColour(IDC_IO_BITS, 1, ColumnOfBit(bit), (byte >> bit) & 1 ? CLR_RED : CLR_WHITE);
}

void EvaluateAndReport(DialogControls& dialog) {
  const ScanResult result = EvaluateScan(AutoScan.ScanSamples);
  if (!result.found) {
    WinMessageBox(kAutoScanTitle, ScanNotFoundText(), kErrorBoxStyle);
  } else {
    dialog.SetCheck(IDC_IO_INVERT, CheckState(result.invert));
    dialog.SetText(IDC_IO_MASK, HexText(1u << result.bit));
    WinMessageBox(kAutoScanTitle, ScanFoundText(AutoScan.ScanPort, result), kInfoBoxStyle);
  }
  dialog.Enable(IDC_IO_AUTOSCAN, true);
}

}  // namespace

ScanResult EvaluateScan(const uint8_t (&samples)[kScanSampleCount]) {
  ScanResult found;
  for (int bit = 0; bit < 8; ++bit) {
    unsigned changes = 0, hi = 0, lo = 0;
    // Seeded from the first sample, so that one never counts as a change.
    int previous = (samples[0] >> bit) & 1;
    for (uint8_t sample : samples) {
      const int level = (sample >> bit) & 1;
      if (level != previous) ++changes;
      if (level) ++hi; else ++lo;
      previous = level;
    }
    // 40 samples at 50 ms span 2 seconds, so about two marks with two edges each give 4 changes. A
    // later bit overwrites an earlier find, and equal HI and LO counts give invert 0.
    if (changes >= kScanFewestChanges && changes <= kScanMostChanges)
      found = ScanResult{true, bit, lo < hi ? 1 : 0, changes, hi, lo};
  }
  return found;
}

std::string ScanFoundText(int32_t port, const ScanResult& result) {
  char text[400];
  std::snprintf(text, sizeof text,
                "Der DCF-Decoder wurde an Port $%X, Bit %d erkannt und die Parameter für "
                "<Bitmaske> und <Invertierung> eingestellt.\n\n(Gescannte Parameter:\n"
                "%u Pegelwechsel, %u HI-Pegel, %u LO-Pegel)\n\n",
                static_cast<unsigned>(port), result.bit, result.changes, result.hi, result.lo);
  return text;
}

std::string ScanNotFoundText() {
  return "Es wurden keine gültigen DCF-Signale erkannt. Bitte prüfen Sie den Anschluß  des "
         "Decoders und die Portadresse und probieren es dann noch einmal.\n\n";
}

void StartAutoScan(DialogControls& dialog) {
  AutoScan.ScanTicksLeft = kScanSampleCount;
  // Read once here, so editing the field during a scan does not move it to another port.
  AutoScan.ScanPort = ParseHexField(dialog.Text(IDC_IO_PORT));
  for (uint8_t& sample : AutoScan.ScanSamples) sample = 0;
  dialog.StartTimer(TID_AUTOSCAN, kScanIntervalMs);
  dialog.Enable(IDC_IO_AUTOSCAN, false);
}

void AutoScanStep(DialogControls& dialog) {
  // Also keeps the index below in range: with 0 ticks left it would be 40, one past the end.
  if (AutoScan.ScanTicksLeft <= 0) return;
  const uint8_t byte = static_cast<uint8_t>(INP8(LowWord(AutoScan.ScanPort)));
  AutoScan.ScanSamples[kScanSampleCount - AutoScan.ScanTicksLeft] = byte;
  ShowSample(dialog, byte);
  if (--AutoScan.ScanTicksLeft == 0) {
    // The count is 0 and the timer stopped before the box opens, so a late tick takes no sample.
    dialog.StopTimer(TID_AUTOSCAN);
    EvaluateAndReport(dialog);
  }
}

}  // namespace tempul
