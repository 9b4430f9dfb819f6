/*
 * Builds one line from a message, marked for the journal or for a plain reader, and hands it to
 * WriteStandardError.
 */
#include "files/LogMessage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "files/LineWriter.h"

namespace tempul {

bool StandardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (!stream) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st;
  // Child processes inherit the variable even when their standard error goes elsewhere, so the
  // descriptor itself must match: "8:1234" needs device 8 and inode 1234.
  if (::fstat(STDERR_FILENO, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
}

std::string LogLine(LogPriority priority, std::string_view text, bool journal) {
  std::string line;
  if (journal) {
    line = "<" + std::to_string(static_cast<int>(priority)) + ">";
  } else {
    line = "tempul: ";
  }
  // One message is one line: a newline inside would start a line of the
  // journal's default priority.
  for (char c : text) line += c == '\n' ? ' ' : c;
  line += '\n';
  return line;
}

void LogMessage(LogPriority priority, std::string_view text) {
  // Checked at the first message only; redirecting standard error later does not change the
  // format.
  static const bool journal = StandardErrorIsJournal();
  WriteStandardError(LogLine(priority, text, journal));
}

}  // namespace tempul
