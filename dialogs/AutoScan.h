// The bit-mask auto-scan of the I/O port dialog: samples the port named in
// the port field 40 times at 50 ms, shows each sample in the bit display and
// then looks for the bit that changes level as often as a second mark makes
// it change in that time.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/DialogControls.h"

namespace tempul {

inline constexpr int kScanSampleCount = 40;
inline constexpr unsigned kScanIntervalMs = 50;
// A bit qualifies with this many level changes.
inline constexpr unsigned kScanFewestChanges = 3;
inline constexpr unsigned kScanMostChanges = 6;

// The scan state, kept between openings of the dialog.
struct AutoScanRecord {
  int32_t ScanTicksLeft = 0;  // samples still to take; 0: no scan runs
  int32_t ScanPort = 0;       // parsed from the port field; its low 16 bits are read
  uint8_t ScanSamples[kScanSampleCount] = {};
};

extern AutoScanRecord AutoScan;

struct ScanResult {
  bool found = false;
  int bit = 0;
  int invert = 0;  // 1 when the bit is HI in more samples than LO
  unsigned changes = 0;
  unsigned hi = 0;
  unsigned lo = 0;
};

// The highest bit with 3 to 6 level changes over the samples.
ScanResult EvaluateScan(const uint8_t (&samples)[kScanSampleCount]);

// The texts of the two result boxes.
inline constexpr const char* kAutoScanTitle = "Bitmaske-AutoScan";
std::string ScanFoundText(int32_t port, const ScanResult& result);
std::string ScanNotFoundText();

// Command "A~uto-Scan": starts sampling and disables the button.
void StartAutoScan(DialogControls& dialog);
// One timer step: one sample; after the last, the evaluation, its box, and
// the button enabled again once the box has been closed.
void AutoScanStep(DialogControls& dialog);

}  // namespace tempul
