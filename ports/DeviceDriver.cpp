#include "ports/DeviceDriver.h"

namespace tempul {

DeviceDriver::DeviceDriver(DeviceKind kind, std::string name, uint16_t address,
                           WaitedHandle::Closer close)
    : kind_(kind), name_(std::move(name)), address_(address), handle_(close) {}

bool DeviceDriver::CannotWait(int /*error*/) const { return false; }

void DeviceDriver::Fail(const DeviceProblem& problem, std::string* box) {
  handle_.Close();  // or, while a wait uses it, closed by that wait
  const MonoNs now = Kernel().Now();
  if (problem.quiet) {
    health_.FailedQuietly(now);
    return;
  }
  *box = health_.Failed(now,
                        DeviceErrorText(kind_, name_, address_, problem.fault, problem.error));
}

int DeviceDriver::BeginWait() {
  std::lock_guard lock(mutex_);
  if (!health_.IsOpen() || !can_wait_) return -1;
  return handle_.BeginWait();
}

void DeviceDriver::EndWait(KernelWait seen, int error) {
  Use use(*this);
  handle_.EndWait();
  if (seen != KernelWait::Failed) return;
  if (CannotWait(error))
    can_wait_ = false;
  else if (use.IsOpen())
    use.Lost(error);
}

DeviceDriver::Use::Use(DeviceDriver& device) : device_(device), lock_(device.mutex_) {}

DeviceDriver::Use::~Use() {
  lock_.unlock();
  // The box may wait for the user-interface thread: never with the lock held.
  if (!box_.empty()) ShowDeviceError(box_);
}

bool DeviceDriver::Use::Open() {
  DeviceDriver& d = device_;
  if (d.health_.IsOpen()) return true;
  // A wait that still holds the handle of a lost device closes it as it ends.
  if (d.handle_.IsSet() || !d.health_.OpenDue(Kernel().Now())) return false;
  int handle = -1;
  const DeviceProblem problem = d.Open(handle);
  if (handle >= 0) d.handle_.Set(handle);
  if (problem) {
    d.Fail(problem, &box_);
    return false;
  }
  d.can_wait_ = true;
  d.health_.Opened();
  return true;
}

bool DeviceDriver::Use::IsOpen() const { return device_.health_.IsOpen(); }

int DeviceDriver::Use::Handle() const { return device_.handle_.Get(); }

bool DeviceDriver::Use::Worked(int error) {
  if (error == 0) return true;
  Lost(error);
  return false;
}

void DeviceDriver::Use::Lost(int error) {
  device_.Fail(DeviceProblem{DeviceFault::Lost, error}, &box_);
}

bool DeviceDriver::NeverOpened() {
  std::lock_guard lock(mutex_);
  return health_.NeverOpened();
}

}  // namespace tempul
