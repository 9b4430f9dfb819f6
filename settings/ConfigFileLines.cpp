#include "settings/ConfigFileLines.h"

#include <cerrno>

namespace tempul {

namespace {
constexpr int kEnd = -1;
constexpr int kNone = -2;
constexpr int kCtrlZ = 0x1A;
}  // namespace

int ConfigFileBytes::Get() {
  if (ended_) return kEnd;
  // Only this thread reads the file.
  const int c = getc_unlocked(file_);
  // A read error (a failing medium) ends the file just as its end does, and
  // is kept for the caller.
  if (c == EOF) {
    if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
    ended_ = true;
    return kEnd;
  }
  hash_ = ContentHashStep(hash_, static_cast<unsigned char>(c));
  return c;
}

int ConfigPieceReader::Byte() {
  if (pending_ != kNone) {
    int b = pending_;
    pending_ = kNone;
    return b;
  }
  return bytes_.Get();
}

// The next character of the text: CR LF read as one LF, a Ctrl-Z at the very
// end of the file dropped.
int ConfigPieceReader::Char() {
  int b = Byte();
  if (b == '\r') {
    int next = Byte();
    if (next == '\n') return '\n';
    pending_ = next;
    return '\r';
  }
  if (b == kCtrlZ) {
    int next = Byte();
    if (next == kEnd) return kEnd;
    pending_ = next;
    return kCtrlZ;
  }
  return b;
}

bool ConfigPieceReader::Next(std::string& piece) {
  piece.clear();
  while (piece.size() < kConfigPieceMax) {
    int c = Char();
    if (c == kEnd) break;
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  line_ = next_line_;
  continued_ = !at_line_start_;
  at_line_start_ = !piece.empty() && piece.back() == '\n';
  if (at_line_start_) ++next_line_;
  return !piece.empty();
}

ConfigNumber ReadConfigNumber(std::string_view text) {
  ConfigNumber n;
  std::size_t i = 0;
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic: a number beyond 32 bits wraps instead of overflowing.
  uint32_t value = 0;
  uint64_t written = 0;
  int significant = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    value = value * 10u + digit;
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 18) n.huge = true;
    if (!n.huge) written = written * 10u + digit;
    n.digits = true;
  }
  if (negative) value = 0u - value;
  n.value = static_cast<int32_t>(value);
  n.written = negative ? -static_cast<int64_t>(written) : static_cast<int64_t>(written);
  n.end = n.digits ? i : 0;
  return n;
}

int32_t ConfigDecimal(std::string_view text) { return ReadConfigNumber(text).value; }

}  // namespace tempul
