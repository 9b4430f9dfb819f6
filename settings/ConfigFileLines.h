// The parts of reading TEMPUL.INI below the file itself, usable on a memory
// buffer: where the bytes come from, the line pieces and the decimal numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "files/FileStamp.h"

namespace tempul {

// A line is read in pieces of at most this many characters, its line end
// counting as one character.
inline constexpr std::size_t kConfigPieceMax = 129;
// Longest value one line can carry; a longer value is cut to this length.
inline constexpr std::size_t kConfigValueMax = 121;

// Where the bytes of TEMPUL.INI come from: the next byte (0..255), or -1 at
// the end of the file or after a read error. Once -1, always -1.
class ConfigBytes {
 public:
  virtual ~ConfigBytes() = default;
  virtual int Get() = 0;
};

class ConfigFileBytes : public ConfigBytes {
 public:
  explicit ConfigFileBytes(std::FILE* file) : file_(file) {}
  int Get() override;
  // The errno of a read that failed before the end, or 0.
  int Error() const { return error_; }
  // The hash of the bytes read so far (ContentHashStep).
  uint64_t Hash() const { return hash_; }

 private:
  std::FILE* file_;
  bool ended_ = false;
  int error_ = 0;
  uint64_t hash_ = kContentHashStart;
};

class ConfigMemoryBytes : public ConfigBytes {
 public:
  explicit ConfigMemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  int Get() override {
    return next_ < bytes_.size() ? static_cast<unsigned char>(bytes_[next_++]) : -1;
  }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
};

// Splits the bytes into line pieces. CR LF and a lone LF end a line and become
// one LF; a CR not followed by LF is an ordinary character; a Ctrl-Z that is
// the very last byte is not part of any line. A piece ends after its LF or
// after kConfigPieceMax characters, whichever comes first; the rest of a
// longer line follows as pieces of its own. NUL is an ordinary character.
class ConfigPieceReader {
 public:
  explicit ConfigPieceReader(ConfigBytes& bytes) : bytes_(bytes) {}
  // The next piece, or false when no character is left.
  bool Next(std::string& piece);
  // The line of the file the last piece lies in (from 1), and whether it
  // continues a line longer than one piece.
  long line() const { return line_; }
  bool continued() const { return continued_; }

 private:
  int Byte();
  int Char();

  ConfigBytes& bytes_;
  int pending_ = -2;  // a byte read ahead, -2 when none
  long line_ = 0;
  long next_line_ = 1;
  bool continued_ = false;
  bool at_line_start_ = true;
};

// A decimal number of TEMPUL.INI: leading white space, one optional sign,
// digits up to the first non-digit, wrapping in 32 bits; no digit gives 0.
int32_t ConfigDecimal(std::string_view text);

// The same number with what a message about it needs.
struct ConfigNumber {
  int32_t value = 0;     // what ConfigDecimal gives
  bool digits = false;   // at least one digit
  std::size_t end = 0;   // where the digits end; text from here on is ignored
  bool huge = false;     // more than 18 digits: beyond every field
  int64_t written = 0;   // the number as written, unless huge
  // Whether the number as written lies in a field's range.
  bool FitsSigned32() const { return !huge && written >= INT32_MIN && written <= INT32_MAX; }
  bool FitsUnsigned16() const { return !huge && written >= 0 && written <= UINT16_MAX; }
};
ConfigNumber ReadConfigNumber(std::string_view text);

}  // namespace tempul
