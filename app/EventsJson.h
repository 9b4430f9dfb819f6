// The --events stream: one JSON object per line for each decoded minute and
// each application of an accepted telegram, e.g.
//   {"event":"minute","t":59.212,"accepted":true,"minute":35,"hour":14,"day":22,"month":12,"year":26}
//   {"event":"apply","t":61.112,"plausible":true,"set":"2026-12-22T14:36:01.112+01:00","result":0,"timeset":1}
// "t" is the time base in seconds (milliseconds, truncated). "set" and
// "result" appear only when the event carries them: "set" when a set was
// attempted with a valid local time, "result" whenever the I/O thread
// reports one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "decoder/DecoderEvents.h"

namespace tempul {

class JsonEventWriter : public DecoderEvents {
 public:
  // Writes to out; closes it at the end when owned.
  JsonEventWriter(std::FILE* out, bool owned);
  ~JsonEventWriter() override;
  JsonEventWriter(const JsonEventWriter&) = delete;
  JsonEventWriter& operator=(const JsonEventWriter&) = delete;

  void OnMinute(const MinuteEvent& e) override;
  void OnApply(const ApplyEvent& e) override;

 private:
  void WriteLine(const std::string& line);
  std::FILE* out_;
  bool owned_;
};

// The lines of both events, without the newline.
std::string MinuteEventJson(const MinuteEvent& e);
std::string ApplyEventJson(const ApplyEvent& e);

// Seconds with three decimals, truncated toward the past: 61112000000 -> "61.112".
std::string FormatSeconds(MonoNs t);

// A writer to PATH (created or truncated), or to standard output for "-".
// Null with error set when the file cannot be opened.
std::unique_ptr<JsonEventWriter> OpenJsonEventWriter(const std::string& path,
                                                     std::string& error);

}  // namespace tempul
