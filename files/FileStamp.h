// Whether a file was changed since it was last looked at: its identity, size
// and modification time, and a hash of its contents for when those differ (a
// file touched but not changed is the same file).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tempul {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st);

// A 64-bit FNV-1a hash, taken one byte at a time.
inline constexpr uint64_t kContentHashStart = 14695981039346656037ull;
constexpr uint64_t ContentHashStep(uint64_t hash, unsigned char byte) {
  return (hash ^ byte) * 1099511628211ull;
}
// The hash carried on over bytes.
uint64_t ContentHashOf(std::string_view bytes, uint64_t hash = kContentHashStart);

// The hash of the file's whole contents; false, with errno set, when it
// cannot be read.
bool ContentHashOfFile(const std::string& path, uint64_t& hash);

}  // namespace tempul
