#include "settings/ConfigReport.h"

#include "window/WindowSystem.h"

namespace tempul {

namespace {

std::string Where(const ConfigReport& report) {
  return report.name + ":" + std::to_string(report.line);
}

}  // namespace

bool NextUnusableLineShown(const ConfigReport& report) {
  return (report.unusable < kMostConfigBoxes && !MessageBoxes().OnStandardError()) ||
         NextLineShown(report);
}

bool NextLineShown(const ConfigReport& report) { return report.told < kMostConfigMessages; }

void CountUnusableLine(ConfigReport& report) {
  ++report.unusable;
  ++report.told;
}

void CountLine(ConfigReport& report) { ++report.told; }

void TellUnusableLine(ConfigReport& report, const std::string& title, const std::string& text,
                      const std::string& what) {
  const bool box = ++report.unusable <= kMostConfigBoxes;
  const bool line = ++report.told <= kMostConfigMessages;
  // Without a display the box is the line on standard error.
  if (MessageBoxes().OnStandardError()) {
    if (line) StandardErrorLine(Where(report), title + ": " + what);
    return;
  }
  if (box) ErrorBox(title, text);
  if (line) StandardErrorLine(Where(report), what);
}

void TellLine(ConfigReport& report, const std::string& what) {
  if (++report.told <= kMostConfigMessages) StandardErrorLine(Where(report), what);
}

void FinishConfigReport(const ConfigReport& report) {
  const long more_lines = report.unusable - kMostConfigBoxes;
  if (more_lines > 0 && !MessageBoxes().OnStandardError()) {
    ErrorBox("Configuration load error",
             std::to_string(more_lines) + (more_lines == 1 ? " more line" : " more lines") +
                 " of " + report.name + " could not be used.\n\nNo more boxes are shown for them.");
  }
  const long more_messages = report.told - kMostConfigMessages;
  if (more_messages > 0) {
    StandardErrorLine(report.name, std::to_string(more_messages) + " more messages not shown (" +
                                       std::to_string(report.unusable) +
                                       " lines could not be used in all)");
  }
}

}  // namespace tempul
