// Any input to the codes other than DCF77 and to --transmitter auto. The
// first byte picks the code (and whether the auto decoder reads), the rest
// is read twice: as the bits of a minute for the code's decode, and, two
// bytes a pulse, as pulses (gap and length in steps from a fraction of a
// millisecond to minutes) for the level decoder of that code. Checks: no
// crash; ReadSecond's values lie within -1 and 1; a minute the decode takes
// names a valid time whose instant it gives; a set names a second of its
// minute that began before the pulse it came with ended; a decoded minute's
// counts fit in one minute.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "decoder/AutoDecoder.h"
#include "decoder/DecoderState.h"
#include "decoder/TimeCodeFormat.h"
#include "decoder/LevelDecoder.h"

namespace {

tempul::MonoNs Length(uint8_t b) {
  static constexpr tempul::MonoNs kSteps[] = {100'000, 5'000'000, 100'000'000, 200'000'000,
                                              300'000'000, 500'000'000, 800'000'000, 150'000'000,
                                              250'000'000, 400'000'000, 700'000'000, 900'000'000,
                                              1'800'000'000, 20'000'000'000, 600'000'000'000,
                                              1'000'000};
  return kSteps[b & 15] + static_cast<tempul::MonoNs>(b >> 4) * 3'000'000;
}

bool Within(float v) { return v >= -1.0f && v <= 1.0f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto codes = tempul::AllTimeCodes();
  const tempul::TimeCodeFormat& code = *codes[data[0] % codes.size()];
  const bool autodetect = (data[0] & 0x10) != 0;
  ++data;
  --size;

  // The bytes as one minute's bits.
  tempul::TimeBits bits;
  for (size_t i = 0; i < size && i < 16; ++i)
    for (int b = 0; b < 8; ++b)
      if ((data[i] >> b) & 1) bits.Set(static_cast<int>(i * 8 + b));
  const tempul::DecodedMinute m = code.Decode(bits);
  if (m.accepted()) {
    if (!m.utc_ns) std::abort();
    if (m.minute > 59 || m.hour > 23 || m.day < 1 || m.day > 31 || m.month < 1 || m.month > 12)
      std::abort();
  }

  // The bytes as the pulses of one second, and as a signal.
  std::vector<tempul::SecondWindow> second;
  int at = 0;
  for (size_t i = 0; i + 1 < size && second.size() < 4; i += 2) {
    const int from = at + data[i] * 4;
    const int to = from + data[i + 1] * 4;
    second.push_back({from, to});
    at = to;
  }
  const tempul::SecondReading r = code.ReadSecond(second);
  if (!Within(r.bit[0]) || !Within(r.bit[1]) || !Within(r.marker)) std::abort();

  tempul::DecoderStateRecord state;
  std::unique_ptr<tempul::MinuteDecoder> decoder;
  if (autodetect)
    decoder = std::make_unique<tempul::AutoDecoder>(state);
  else
    decoder = std::make_unique<tempul::LevelDecoder>(state, code);
  tempul::MonoNs t = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const tempul::MonoNs start = t + Length(data[i]);
    const tempul::MonoNs end = start + Length(data[i + 1]);
    t = end;
    for (const auto& [when, level] : {std::pair{start, true}, std::pair{end, false}}) {
      const tempul::PulseOutcome out = decoder->OnLevel(when, level);
      if (out.apply) {
        if (out.apply->second < 0 || out.apply->second > 60) std::abort();
        if (out.apply->second_began > when) std::abort();
        if (out.apply->time.minute > 59 || out.apply->time.hour > 23) std::abort();
      }
      if (out.decoded) {
        const tempul::DecodedMinute& d = *out.decoded;
        if (d.clean_marks + d.missing_marks + d.unsure_marks > 61) std::abort();
      }
    }
    if (state.BitIndex > 61) std::abort();
  }
  return 0;
}
