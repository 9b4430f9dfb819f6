#include "settings/ConfigFileLines.h"

namespace tempul {

namespace {
constexpr int kEnd = -1;
constexpr int kNone = -2;
constexpr int kCtrlZ = 0x1A;
}  // namespace

int ConfigFileBytes::Get() {
  if (ended_) return kEnd;
  int c = std::getc(file_);
  // A read error (a directory opened under the name, a failing medium) ends
  // the file just as its end does.
  if (c == EOF) {
    ended_ = true;
    return kEnd;
  }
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
  return !piece.empty();
}

int32_t ConfigDecimal(std::string_view text) {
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
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace tempul
