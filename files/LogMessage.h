// One line on standard error for a message of the program: "tempul: TEXT",
// or, when standard error is the systemd journal (JOURNAL_STREAM names it),
// "<N>TEXT" with the syslog priority N, so that the journal files the line
// at its level and names the program itself.
#pragma once

#include <string>
#include <string_view>

namespace tempul {

enum class LogPriority : int {
  Error = 3,
  Warning = 4,
  Notice = 5,
  Info = 6,
};

// Whether standard error is the journal's stream: JOURNAL_STREAM holds its
// device and inode ("DEV:INODE"), as systemd sets it for a service.
bool StandardErrorIsJournal();

// The line as it goes out, with its newline.
std::string LogLine(LogPriority priority, std::string_view text, bool journal);

// Writes the line through WriteStandardError (each line whole).
void LogMessage(LogPriority priority, std::string_view text);

}  // namespace tempul
