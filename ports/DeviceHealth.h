// What the real devices share about failing: a device is opened when first
// used and kept open. When it cannot be opened, or goes away while in use,
// the user is told once, in a box that names the device, the reason and what
// to do; meanwhile it reads as the empty bus and is tried again at most once
// a second, so that it works again as soon as it is back. A box is shown
// again only after the device has worked in between. Here are the box and
// the open state; DeviceDriver applies them to every driver alike.
#pragma once

#include <cstdint>
#include <string>

#include "system/ControlProgram.h"

namespace tempul {

enum class DeviceKind { Serial, Parallel, Gpio, Joystick };

// Why a device cannot be used.
enum class DeviceFault {
  CannotOpen,   // open(2) or the chip lookup failed: the errno says why
  NotSerial,    // opened, but refuses the modem-line calls
  NotParallel,  // opened, but ppdev refuses to claim it
  NoLine,       // the GPIO chip has no such line, or it is taken
  Lost,         // it worked and then failed: unplugged, removed
};

// The box's title and text.
inline constexpr const char* kDeviceErrorTitle = "Receiver device";
std::string DeviceErrorText(DeviceKind kind, const std::string& device, uint16_t address,
                            DeviceFault fault, int error);

// Shows the box through the message-box service. Call it with no lock held:
// the box may wait for the user-interface thread.
void ShowDeviceError(const std::string& text);

// The open state of one device, kept under the device's own lock.
class DeviceHealth {
 public:
  static constexpr MonoNs kRetryInterval = kNsPerSecond;

  bool IsOpen() const { return open_; }
  // Tried and never opened in all that time: a device that could not be
  // used at all.
  bool NeverOpened() const { return tried_ && !ever_opened_; }
  // Whether an attempt to open is due at now (always before the first).
  bool OpenDue(MonoNs now) const { return !open_ && (!tried_ || now >= next_try_); }
  void Opened() {
    open_ = true;
    ever_opened_ = true;
    told_ = false;
  }
  // A failed attempt or a loss at now: the text of the box to show, or an
  // empty text when this failure has been told already.
  std::string Failed(MonoNs now, std::string text) {
    FailedQuietly(now);
    if (told_) return {};
    told_ = true;
    return text;
  }
  // A failure that is no one's concern (no joystick on the game port).
  void FailedQuietly(MonoNs now) {
    open_ = false;
    tried_ = true;
    next_try_ = now + kRetryInterval;
  }

 private:
  bool open_ = false;
  bool tried_ = false;
  bool told_ = false;
  bool ever_opened_ = false;
  MonoNs next_try_ = 0;
};

}  // namespace tempul
