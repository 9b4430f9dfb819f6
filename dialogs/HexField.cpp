/*
 * Converts between the text of a hexadecimal field and a number; parsing reports no error but
 * stops early or clamps, so a caller gets a value for whatever was typed.
 */
#include "dialogs/HexField.h"

#include <cstdio>
#include <limits>

namespace tempul {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t ParseHexField(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // For "0x" alone or "0xg" the prefix is not skipped: the digits end at the x and the result is
  // 0.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigit(text[i + 2]) >= 0)
    i += 2;
  // Once past 2^31 the magnitude saturates whatever follows.
  constexpr uint64_t kBeyond = uint64_t{1} << 32;
  uint64_t magnitude = 0;
  // A magnitude below 2^32 before the step is below 2^36 after it, so 64 bits cannot overflow;
  // further digits are only passed over.
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i)
    if (magnitude < kBeyond) magnitude = magnitude * 16 + static_cast<uint64_t>(HexDigit(text[i]));
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  if (negative) {
    // 2^31 itself passes this test and negates exactly to -2147483648.
    if (magnitude > kMax + 1) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  }
  // "FFFFFFFF" becomes 7FFFFFFF here, not -1; LowWord then makes FFFF of it.
  if (magnitude > kMax) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(magnitude);
}

std::string HexText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
  return text;
}

}  // namespace tempul
