#include "decoder/DecoderEvents.h"

namespace tempul {

namespace {
DecoderEvents* observer = nullptr;
}

void SetDecoderEvents(DecoderEvents* events) { observer = events; }
DecoderEvents* CurrentDecoderEvents() { return observer; }

}  // namespace tempul
