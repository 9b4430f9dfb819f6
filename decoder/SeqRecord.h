// A record that one thread writes and another reads whole, without a lock:
// the writer never waits, the reader tries again when it caught the record
// in the middle of a write (a sequence number, odd while writing, and the
// record's bytes in atomic words).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tempul {

template <typename T>
class SeqRecord {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr std::size_t kWords = (sizeof(T) + 7) / 8;

 public:
  SeqRecord() { Store(T{}); }

  // Only ever from the one writing thread.
  void Store(const T& value) {
    uint64_t words[kWords] = {};
    std::memcpy(words, &value, sizeof(T));
    const uint32_t seq = seq_.load(std::memory_order_relaxed);
    seq_.store(seq + 1, std::memory_order_relaxed);
    // Released word by word: a reader that sees any of them sees the odd
    // sequence number too (no fences, which ThreadSanitizer cannot follow).
    for (std::size_t i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
    seq_.store(seq + 2, std::memory_order_release);
  }

  // From any thread: a value that was stored whole.
  T Load() const {
    uint64_t words[kWords];
    for (;;) {
      const uint32_t before = seq_.load(std::memory_order_acquire);
      if (before & 1) continue;
      for (std::size_t i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_acquire);
      if (seq_.load(std::memory_order_relaxed) == before) break;
    }
    T value;
    std::memcpy(&value, words, sizeof(T));
    return value;
  }

 private:
  std::atomic<uint32_t> seq_{0};
  std::atomic<uint64_t> words_[kWords];
};

}  // namespace tempul
