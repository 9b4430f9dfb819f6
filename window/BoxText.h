// The text of a message box as the window system shows it. Box texts can
// carry bytes of TEMPUL.INI as they stand, written on the original system in
// code page 850 (a "Ä" is the byte 0x8E there): every byte is kept and shown
// as the character it stands for.
#pragma once

#include <string>

namespace tempul {

// UTF-8 for text: text that is valid UTF-8 already stays as it is; in any
// other text each byte from 0x80 on is the character of code page 850.
std::string BoxTextToUtf8(const std::string& text);

// Bytes of TEMPUL.INI for a line on standard error: in double quotes, on one
// line (a control character as \n, \r, \t or \xNN; quotes and backslashes
// escaped), the rest as in a box.
std::string QuotedLineText(const std::string& bytes);

}  // namespace tempul
