// Which file a name stands for: symbolic links followed to the end, also to a
// file that does not exist yet, so that two names can be compared by the file
// they reach rather than by their spelling.
#pragma once

#include <sys/types.h>

#include <string>

namespace tempul {

// The directory part of a path ("." for a bare name, "/" at the root) and
// its last component.
std::string DirectoryOf(const std::string& path);
std::string LastComponent(const std::string& path);

// The path from the root: a relative one joined to the current directory.
std::string AbsolutePath(const std::string& path);

// The path a name reaches once every symbolic link on its last component is
// followed (a relative link counts from the directory of the link). A link
// that points nowhere gives the path of the file it would create. A chain of
// more than 40 links gives the name itself.
std::string FollowLinks(const std::string& path);

struct FileIdentity {
  // An existing file: its device and inode. A file not there yet: the device
  // and inode of its directory and its name there. Neither: the name alone.
  bool exists = false;
  bool directory_known = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;    // of an existing file
  std::string name;   // the last component, or the whole path when nothing is known
};

FileIdentity IdentifyFile(const std::string& path);

// True when both identities stand for the same file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace tempul
