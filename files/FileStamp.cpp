/*
 * Makes a stamp from stat's result and a running hash from a file's bytes. ContentHashOfFile
 * passes the hash from block to block, so where a read happens to end does not change the result.
 */
#include "files/FileStamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "time/Nanoseconds.h"

namespace tempul {

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
  return stamp;
}

uint64_t ContentHashOf(std::string_view bytes, uint64_t hash) {
  for (const char c : bytes) hash = ContentHashStep(hash, static_cast<unsigned char>(c));
  return hash;
}

bool ContentHashOfFile(const std::string& path, uint64_t& hash) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  hash = kContentHashStart;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, which the caller is to read. By now hash may cover only part of
      // the file.
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    hash = ContentHashOf(std::string_view(buffer, static_cast<std::size_t>(n)), hash);
  }
  ::close(fd);
  return true;
}

}  // namespace tempul
