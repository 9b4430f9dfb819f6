// The dialogs' hexadecimal fields: every number in the I/O port dialog is
// typed and shown in hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tempul {

// Parses a field's text: leading white space, an optional sign, a 0x or 0X
// prefix only where a hexadecimal digit follows it, then hexadecimal digits
// up to the first other character (the rest is ignored). No digit gives 0;
// a magnitude beyond the signed 32-bit range gives 2147483647, or
// -2147483648 with a minus sign.
int32_t ParseHexField(std::string_view text);

// The low 16 bits of a parsed field, as the settings keep ports and masks.
inline uint16_t LowWord(int32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }

// "%X": upper-case digits, no prefix, no leading zeros ("201", "80", "0").
std::string HexText(uint32_t value);

}  // namespace tempul
