// Helpers of the benchmark programs: a signal source cut off at an instant,
// and running the I/O thread over a source on a virtual time line.
#pragma once

#include <memory>

#include "decoder/IOThread.h"
#include "ports/Ports.h"
#include "signal/SignalSource.h"
#include "signal/VirtualControlProgram.h"
#include "signal/VirtualReceiver.h"

namespace tempul::bench {

// Ends the inner source at `end`.
class CutSignal : public SignalSource {
 public:
  CutSignal(std::unique_ptr<SignalSource> inner, MonoNs end) : inner_(std::move(inner)), end_(end) {}
  bool Next(SignalChange& change) override { return inner_->Next(change) && change.t < end_; }

 private:
  std::unique_ptr<SignalSource> inner_;
  MonoNs end_;
};

// Wires source to the receiver's port on cp.
inline void AttachReceiver(VirtualControlProgram& cp, std::unique_ptr<SignalSource> source,
                           uint16_t port) {
  AttachPortDevice(port, 1, std::make_shared<VirtualReceiver>(cp, std::move(source), 0x00));
}

}  // namespace tempul::bench
