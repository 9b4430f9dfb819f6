// The decoders by name, for --decoder, and the one the I/O thread uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "decoder/MinuteDecoder.h"

namespace tempul {

using DecoderFactory = std::unique_ptr<MinuteDecoder> (*)();

// The factory of the decoder of that name ("classic", ...), or null.
DecoderFactory FindDecoder(std::string_view name);

// The names, separated by ", ", for messages and --help.
std::string DecoderNames();

// The decoder the next I/O thread makes when it starts; the classic one
// until another is chosen. Choose before the thread starts; null chooses
// the classic one.
void UseDecoder(DecoderFactory factory);
std::unique_ptr<MinuteDecoder> MakeDecoderInUse();

}  // namespace tempul
