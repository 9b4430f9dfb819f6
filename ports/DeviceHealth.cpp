#include "ports/DeviceHealth.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "window/WindowSystem.h"

namespace tempul {

namespace {

std::string Hex(uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", address);
  return text;
}

bool NoPermission(int error) { return error == EACCES || error == EPERM; }

bool Missing(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }

std::string Reason(DeviceKind kind, DeviceFault fault, int error) {
  switch (fault) {
    case DeviceFault::NotSerial:
      return "it is not a serial port (it refuses to report its modem lines)";
    case DeviceFault::NotParallel:
      return "it is not a parallel port that ppdev can claim (" +
             std::string(std::strerror(error)) + ")";
    case DeviceFault::NoLine:
      return error == EBUSY ? "the line is in use by another program"
                            : "the chip has no such line";
    case DeviceFault::Lost:
      return "it has gone away (" + std::string(std::strerror(error)) + ")";
    case DeviceFault::CannotOpen:
      break;
  }
  if (NoPermission(error)) return "permission denied";
  if (kind == DeviceKind::Gpio && (error == ENOTTY || error == ENODEV || error == EINVAL))
    return "it is not a GPIO chip";
  if (Missing(error)) return "it does not exist";
  if (kind == DeviceKind::Serial && error == EIO)
    return "there is no serial port hardware behind it";
  return std::strerror(error);
}

std::string Remedy(DeviceKind kind, DeviceFault fault, int error) {
  const bool permission = fault == DeviceFault::CannotOpen && NoPermission(error);
  switch (kind) {
    case DeviceKind::Serial:
      if (permission)
        return "Add your user to the group dialout (sudo usermod -aG dialout $USER) and log in "
               "again.";
      if (fault == DeviceFault::NotSerial)
        return "Give the serial port the receiver is wired to, e.g. --device 3F8=/dev/ttyUSB0.";
      return "Plug the adapter in, or give the port the receiver is wired to, e.g. "
             "--device 3F8=/dev/ttyUSB0.";
    case DeviceKind::Parallel:
      if (permission)
        return "Add your user to the group lp (sudo usermod -aG lp $USER) and log in again.";
      return "Load the parallel port driver (sudo modprobe ppdev) and check that no printer "
             "driver holds the port.";
    case DeviceKind::Gpio:
      if (permission)
        return "Add your user to the group gpio (sudo usermod -aG gpio $USER), or give access "
               "with a udev rule such as\n"
               "SUBSYSTEM==\"gpio\", KERNEL==\"gpiochip*\", GROUP=\"gpio\", MODE=\"0660\"";
      return "Give an existing chip and line, e.g. --device 201=gpio:gpiochip0:17 (gpioinfo "
             "lists them).";
    case DeviceKind::Joystick:
      if (permission)
        return "Add your user to the group input (sudo usermod -aG input $USER) and log in "
               "again.";
      return "Plug the joystick adapter in.";
  }
  return {};
}

}  // namespace

std::string DeviceErrorText(DeviceKind kind, const std::string& device, uint16_t address,
                            DeviceFault fault, int error) {
  const std::string what = fault == DeviceFault::Lost ? " can no longer be used: "
                                                      : " cannot be used: ";
  const std::string until = fault == DeviceFault::Lost
                                ? "TEMPUL opens it again as soon as it is back."
                                : "TEMPUL tries again every second.";
  return device + " (port " + Hex(address) + ")" + what + Reason(kind, fault, error) + ".\n\n" +
         Remedy(kind, fault, error) + "\n\nUntil then the port reads as an empty bus (FF); " +
         until;
}

void ShowDeviceError(const std::string& text) {
  WinMessageBox(kDeviceErrorTitle, text, kErrorBoxStyle);
}

}  // namespace tempul
