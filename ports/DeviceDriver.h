// What every driver of a real device shares: its lock, its health (opened
// when first used, told once when it cannot be used, tried again at most
// once a second) and its handle. A driver supplies its open and its kernel
// reads and writes; each read or write is one Use, which holds the lock,
// opens the device when that is due and shows the box of a failure once the
// lock is released.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "ports/DeviceHealth.h"
#include "ports/DeviceKernel.h"
#include "ports/Ports.h"
#include "ports/WaitedHandle.h"

namespace tempul {

// Why a device cannot be used; none while error is 0.
struct DeviceProblem {
  DeviceFault fault = DeviceFault::CannotOpen;
  int error = 0;       // the errno
  bool quiet = false;  // no one's concern (no joystick on the game port): not told
  explicit operator bool() const { return error != 0; }
};

class DeviceDriver : public PortDevice {
 public:
  DeviceDriver(const DeviceDriver&) = delete;
  DeviceDriver& operator=(const DeviceDriver&) = delete;

  // Tried (the program used its address) and never opened so far.
  bool NeverOpened();

 protected:
  // kind and name: what the box calls the device; address: its first port
  // address, named in the box; close: the kernel call that closes its handle.
  DeviceDriver(DeviceKind kind, std::string name, uint16_t address, WaitedHandle::Closer close);
  const std::string& Name() const { return name_; }
  uint16_t Address() const { return address_; }

  // The driver's open, with the lock held: opens the device and readies it,
  // setting handle as soon as there is one. A problem closes that handle.
  virtual DeviceProblem Open(int& handle) = 0;
  // Whether a failed wait of the kernel (with its errno) means only that
  // this device cannot wait: it is polled then until it is opened again.
  // Otherwise the device is lost. Default: never.
  virtual bool CannotWait(int error) const;

  // One use of the device; see above.
  class Use {
   public:
    // Takes the lock; opens nothing yet.
    explicit Use(DeviceDriver& device);
    // Releases the lock, then shows the box of a failure during the use.
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Opens the device when it is closed and an attempt is due: whether it
    // is open.
    bool Open();
    bool IsOpen() const;
    int Handle() const;
    // The result of a kernel call on the open device: true for 0; any other
    // result loses the device (closed, told, tried again later).
    bool Worked(int error);
    void Lost(int error);

   private:
    DeviceDriver& device_;
    std::unique_lock<std::mutex> lock_;
    std::string box_;
  };

  // Waits for an edge with the lock released, so that reads and writes
  // meanwhile do not wait for it: wait(handle, &error) is the kernel's wait
  // on the handle. Polls when the device is not open or cannot wait.
  template <typename KernelWaitOn>
  EdgeWait WaitOnHandle(KernelWaitOn wait) {
    const int handle = BeginWait();
    if (handle < 0) return EdgeWait::Polls;
    int error = 0;
    const KernelWait seen = wait(handle, &error);
    EndWait(seen, error);
    return SeenEdge(seen);
  }

 private:
  // With the lock held: closes the handle (or has the running wait close
  // it) and tells the problem, once, through *box.
  void Fail(const DeviceProblem& problem, std::string* box);
  // Each takes the lock. The handle to wait on, or -1 when the device is
  // not to be waited on; the end of that wait, with what it saw.
  int BeginWait();
  void EndWait(KernelWait seen, int error);

  const DeviceKind kind_;
  const std::string name_;
  const uint16_t address_;
  std::mutex mutex_;
  DeviceHealth health_;
  WaitedHandle handle_;
  bool can_wait_ = true;  // false once the kernel refused to wait on this handle
};

}  // namespace tempul
