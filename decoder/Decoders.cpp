#include "decoder/Decoders.h"

#include "decoder/AutoDecoder.h"
#include "decoder/ClassicDecoder.h"
#include "decoder/LevelDecoder.h"

namespace tempul {

namespace {

// The tolerant decoder of every code: the level decoder.
std::unique_ptr<MinuteDecoder> MakeTolerantOfCode(DecoderStateRecord& state, const TimeCodeFormat& code) {
  return MakeLevelDecoder(state, code);
}

struct NamedDecoder {
  std::string_view name;
  DecoderFactory make;
};

constexpr NamedDecoder kDecoders[] = {
    {"classic", MakeClassicDecoder},
    {"tolerant", MakeTolerantOfCode},
};

}  // namespace

DecoderFactory FindDecoder(std::string_view name) {
  for (const NamedDecoder& d : kDecoders)
    if (d.name == name) return d.make;
  return nullptr;
}

std::string DecoderNames() {
  std::string names;
  for (const NamedDecoder& d : kDecoders) {
    if (!names.empty()) names += ", ";
    names += d.name;
  }
  return names;
}

}  // namespace tempul
