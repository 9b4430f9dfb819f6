#include "ports/SerialDevice.h"

#include <cerrno>

#include "ports/DeviceKernel.h"

namespace tempul {

namespace {

constexpr uint8_t kEmptyBus = 0xFF;

// The status lines in the order of the register's bits 4 to 7 (and of the
// change bits 0 to 3).
constexpr int kStatusLines[4] = {kLineCTS, kLineDSR, kLineRI, kLineDCD};

uint8_t StatusBits(int lines) {
  uint8_t bits = 0;
  for (int i = 0; i < 4; ++i)
    if (lines & kStatusLines[i]) bits |= static_cast<uint8_t>(1u << i);
  return bits;
}

// The port refuses the modem-line calls: it is no serial port (a
// pseudo-terminal, a file) or cannot wait for its lines.
bool Refused(int error) { return error == ENOTTY || error == EINVAL || error == ENOSYS; }

}  // namespace

SerialDevice::SerialDevice(std::string path, uint16_t base) : path_(std::move(path)), base_(base) {}

void SerialDevice::Fail(DeviceFault fault, int error, std::string* box) {
  fd_.Close();
  *box = health_.Failed(Kernel().Now(), DeviceErrorText(DeviceKind::Serial, path_, base_, fault,
                                                        error));
}

int SerialDevice::ApplyModemControl() {
  int raise = 0;
  int lower = 0;
  (modem_control_ & 0x01 ? raise : lower) |= kLineDTR;
  (modem_control_ & 0x02 ? raise : lower) |= kLineRTS;
  if (raise)
    if (int e = Kernel().ModemRaise(fd_.Get(), raise)) return e;
  if (lower)
    if (int e = Kernel().ModemLower(fd_.Get(), lower)) return e;
  return 0;
}

bool SerialDevice::EnsureOpen(std::string* box) {
  if (health_.IsOpen()) return true;
  if (fd_.IsSet() || !health_.OpenDue(Kernel().Now())) return false;  // a wait still holds it
  const int fd = Kernel().Open(path_, false);
  if (fd < 0) {
    Fail(DeviceFault::CannotOpen, -fd, box);
    return false;
  }
  fd_.Set(fd);
  int lines = 0;
  if (const int e = Kernel().ModemGet(fd_.Get(), &lines)) {
    Fail(Refused(e) ? DeviceFault::NotSerial : DeviceFault::CannotOpen, e, box);
    return false;
  }
  if (const int e = Kernel().ModemIgnoreCarrier(fd_.Get())) {
    Fail(DeviceFault::CannotOpen, e, box);
    return false;
  }
  // Opening a tty raises DTR and RTS; a byte written before (or before the
  // port went away) is what the lines must show.
  if (modem_control_written_) {
    if (const int e = ApplyModemControl()) {
      Fail(DeviceFault::CannotOpen, e, box);
      return false;
    }
  } else {
    modem_control_ = static_cast<uint8_t>(((lines & kLineDTR) ? 0x01 : 0) |
                                          ((lines & kLineRTS) ? 0x02 : 0));
  }
  last_status_ = lines;
  can_wait_ = true;
  health_.Opened();
  return true;
}

uint8_t SerialDevice::Read(uint16_t offset) {
  if (offset != kModemStatusRegister && offset != kModemControlRegister) return kEmptyBus;
  std::string box;
  uint8_t byte = kEmptyBus;
  {
    std::lock_guard lock(mutex_);
    if (EnsureOpen(&box)) {
      if (offset == kModemControlRegister) {
        byte = modem_control_;
      } else {
        int lines = 0;
        if (const int e = Kernel().ModemGet(fd_.Get(), &lines)) {
          Fail(DeviceFault::Lost, e, &box);
        } else {
          const uint8_t now = StatusBits(lines);
          const uint8_t changed = static_cast<uint8_t>(now ^ StatusBits(last_status_));
          last_status_ = lines;
          byte = static_cast<uint8_t>(now << 4 | changed);
        }
      }
    }
  }
  if (!box.empty()) ShowDeviceError(box);
  return byte;
}

void SerialDevice::Write(uint16_t offset, uint8_t value) {
  if (offset != kModemControlRegister) return;
  std::string box;
  {
    std::lock_guard lock(mutex_);
    modem_control_ = value;
    modem_control_written_ = true;
    // A port that cannot be opened now gets the byte when it opens.
    const bool was_open = health_.IsOpen();
    if (EnsureOpen(&box) && was_open)
      if (const int e = ApplyModemControl()) Fail(DeviceFault::Lost, e, &box);
  }
  if (!box.empty()) ShowDeviceError(box);
}

EdgeWait SerialDevice::WaitEdge(uint16_t offset, MonoNs deadline, MonoNs* when) {
  if (offset != kModemStatusRegister) return EdgeWait::Polls;
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    if (!health_.IsOpen() || !can_wait_) return EdgeWait::Polls;
    fd = fd_.BeginWait();
    if (fd < 0) return EdgeWait::Polls;
  }
  int error = 0;
  const KernelWait seen = Kernel().ModemWait(fd, PortWakeFd(), deadline, when, &error);
  std::string box;
  {
    std::lock_guard lock(mutex_);
    fd_.EndWait();
    if (seen == KernelWait::Failed) {
      if (Refused(error)) {
        can_wait_ = false;  // polled from now on
      } else if (health_.IsOpen()) {
        Fail(DeviceFault::Lost, error, &box);
      }
    }
  }
  if (!box.empty()) ShowDeviceError(box);
  return SeenEdge(seen);
}

}  // namespace tempul
