#include "signal/SignalFile.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <utility>

#include "system/IsoTime.h"

namespace tempul {

namespace {

constexpr std::string_view kHeaderWord = "tempul-signal";
constexpr std::string_view kVersion = "1";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of s, removed from s.
std::string_view TakeWord(std::string_view& s) {
  s = Trim(s);
  std::size_t n = 0;
  while (n < s.size() && !IsBlank(s[n])) ++n;
  std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

namespace {

enum class TimeError { kNone, kBad, kTooManyDecimals, kTooLarge };

TimeError ParseTime(std::string_view text, MonoNs& t) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return TimeError::kBad;
  for (char c : whole)
    if (!IsDigit(c)) return TimeError::kBad;
  for (char c : fraction)
    if (!IsDigit(c)) return TimeError::kBad;
  if (fraction.size() > 9) return TimeError::kTooManyDecimals;
  constexpr int64_t kMaxSeconds = std::numeric_limits<MonoNs>::max() / kNsPerSecond - 1;
  int64_t seconds = 0;
  for (char c : whole) {
    seconds = seconds * 10 + (c - '0');
    if (seconds > kMaxSeconds) return TimeError::kTooLarge;
  }
  int64_t ns = 0;
  for (char c : fraction) ns = ns * 10 + (c - '0');
  for (std::size_t i = fraction.size(); i < 9; ++i) ns *= 10;
  t = seconds * kNsPerSecond + ns;
  return TimeError::kNone;
}

}  // namespace

bool ParseSignalTime(std::string_view text, MonoNs& t) { return ParseTime(text, t) == TimeError::kNone; }

bool ParseSignalText(std::string_view text, const std::string& name, SignalFile& file,
                     std::string& error) {
  SignalFile parsed;
  MonoNs last_t = 0;
  int line_number = 0;
  auto fail = [&](const std::string& what) {
    error = name + ":" + std::to_string(line_number) + ": " + what;
    return false;
  };

  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view rest = Trim(line);
    if (rest.empty()) continue;
    if (rest.front() == '#') {
      rest.remove_prefix(1);
      const std::string_view word = TakeWord(rest);
      const std::string_view value = Trim(rest);
      if (word == kHeaderWord && line_number == 1) {
        if (value != kVersion)
          return fail("unknown signal file version " + Quoted(value) + " (version 1 is read)");
      } else if (word == "start") {
        if (parsed.start_utc_ns) return fail("start time given twice");
        int64_t start = 0;
        if (!ParseIsoTime(value, start)) return fail("bad start time " + Quoted(value));
        parsed.start_utc_ns = start;
      }
      continue;
    }

    const std::string_view t_text = TakeWord(rest);
    MonoNs t = 0;
    switch (ParseTime(t_text, t)) {
      case TimeError::kNone: break;
      case TimeError::kBad: return fail("bad time");
      case TimeError::kTooManyDecimals: return fail("time has more than nine decimals");
      case TimeError::kTooLarge: return fail("time too large");
    }
    if (t < last_t) return fail("time goes backwards");
    const std::string_view byte_text = TakeWord(rest);
    if (byte_text.empty()) return fail("missing byte");
    if (byte_text.size() != 2 || HexDigit(byte_text[0]) < 0 || HexDigit(byte_text[1]) < 0)
      return fail("byte must be two hexadecimal digits");
    if (!Trim(rest).empty()) return fail("extra text after the byte");
    last_t = t;
    parsed.changes.push_back(
        {t, static_cast<uint8_t>(HexDigit(byte_text[0]) * 16 + HexDigit(byte_text[1]))});
  }
  if (parsed.changes.empty()) {
    error = name + ": no signal in file";
    return false;
  }
  file = std::move(parsed);
  return true;
}

bool ParseSignalFile(const std::string& path, SignalFile& file, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  const int read_errno = errno;
  std::fclose(f);
  if (failed) {
    error = path + ": cannot read: " + std::strerror(read_errno);
    return false;
  }
  return ParseSignalText(text, path, file, error);
}

SignalFileSource::SignalFileSource(std::vector<SignalChange> changes)
    : changes_(std::move(changes)) {}

bool SignalFileSource::Next(SignalChange& change) {
  if (next_ >= changes_.size()) return false;
  change = changes_[next_++];
  return true;
}

SignalRecorder::~SignalRecorder() { Close(); }

bool SignalRecorder::Open(const std::string& path, int64_t start_utc_ns) {
  Close();
  path_ = path;
  error_.clear();
  have_last_ = false;
  last_t_ = 0;
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error_ = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  return Write("# tempul-signal 1\n# start " + FormatIsoTime(start_utc_ns) + "\n");
}

bool SignalRecorder::Write(const std::string& text) {
  if (!file_) return false;
  if (Failed()) return false;
  errno = 0;
  if (std::fputs(text.c_str(), file_) == EOF || std::fflush(file_) == EOF) {
    error_ = path_ + ": cannot write: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

bool SignalRecorder::Record(MonoNs t, uint8_t byte) {
  if (!file_ || Failed()) return false;
  if (have_last_ && byte == last_byte_) return true;
  if (t < 0) t = 0;
  if (have_last_ && t < last_t_) t = last_t_;
  char line[64];
  std::snprintf(line, sizeof line, "%" PRId64 ".%06" PRId64 " %02X\n", t / kNsPerSecond,
                t % kNsPerSecond / 1000, static_cast<unsigned>(byte));
  if (!Write(line)) return false;
  have_last_ = true;
  last_byte_ = byte;
  last_t_ = t;
  return true;
}

bool SignalRecorder::Close() {
  if (!file_) return !Failed();
  errno = 0;
  if (std::fclose(file_) != 0 && !Failed())
    error_ = path_ + ": cannot write: " + std::strerror(errno ? errno : EIO);
  file_ = nullptr;
  return !Failed();
}

}  // namespace tempul
