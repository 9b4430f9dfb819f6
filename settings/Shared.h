// A field shared between the user-interface thread and the I/O thread.
//
// Every shared field is one naturally aligned value that is written and read
// whole, without a lock. In C++ that is an atomic; plain reads and writes are
// relaxed. Where one field publishes others (BitIndex moving past a stored
// bit), Publish and Acquire give the release/acquire pair.
#pragma once

#include <atomic>

namespace tempul {

template <class T>
class Shared {
 public:
  constexpr Shared() noexcept : value_(T{}) {}
  constexpr Shared(T v) noexcept : value_(v) {}  // NOLINT: reads like a plain field
  Shared(const Shared&) = delete;

  operator T() const noexcept { return value_.load(std::memory_order_relaxed); }
  Shared& operator=(T v) noexcept {
    value_.store(v, std::memory_order_relaxed);
    return *this;
  }
  Shared& operator=(const Shared& other) noexcept { return *this = static_cast<T>(other); }

  T Acquire() const noexcept { return value_.load(std::memory_order_acquire); }
  void Publish(T v) noexcept { value_.store(v, std::memory_order_release); }

 private:
  std::atomic<T> value_;
  static_assert(std::atomic<T>::is_always_lock_free, "shared fields must be lock-free");
};

}  // namespace tempul
