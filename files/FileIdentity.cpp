/*
 * Turns a path into something that can be compared: device and inode for a file that stat finds,
 * otherwise those of its directory plus a name. IdentifyFile tries stat first and walks the links
 * itself only when that fails; SameFile then compares two results. Nothing is held open, so an
 * identity tells only what was there when it was taken.
 */
#include "files/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tempul {

namespace {

// Ends the walk when links form a loop.
constexpr int kMostLinks = 40;

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::vector<char> buffer(4096);
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  const std::string cwd = buffer.data();
  // At the root the prefix is empty, so "x" gives "/x" and not "//x".
  return (cwd == "/" ? "" : cwd) + "/" + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

std::string FollowLinks(const std::string& path) {
  std::string now = path;
  for (int i = 0; i < kMostLinks; ++i) {
    struct stat st;
    if (::lstat(now.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return now;
    // Some links, as in /proc, report size 0, hence the 255. The extra byte shows truncation: a
    // target that fills the buffer may have been cut.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(now.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return now;
    const std::string link(target.data(), static_cast<std::size_t>(n));
    // A link "b" at "/tmp/a" leads to "/tmp/b".
    now = link.front() == '/' ? link : DirectoryOf(now) + "/" + link;
  }
  return path;
}

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity id;
  struct stat st;
  // The system follows every link itself, also those of /proc that name no
  // path (/dev/stdout on a pipe: "pipe:[1234]"); the links are followed by
  // hand only to a file that is not there yet.
  std::string file = path;
  bool found = ::stat(path.c_str(), &st) == 0;
  if (!found) {
    file = FollowLinks(path);
    found = ::stat(file.c_str(), &st) == 0;
  }
  if (found) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.mode = st.st_mode;
    return id;
  }
  id.name = LastComponent(file);
  // An empty name comes from a trailing slash; like "." and "..", it names no new entry in the
  // directory.
  if (!id.name.empty() && id.name != "." && id.name != ".." &&
      ::stat(DirectoryOf(file).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    id.directory_known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
  } else {
    id.name = file;
  }
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  if (a.directory_known != b.directory_known) return false;
  if (a.directory_known && (a.device != b.device || a.inode != b.inode)) return false;
  // With no directory known, name is the whole path, so only equal spellings match.
  return a.name == b.name;
}

}  // namespace tempul
