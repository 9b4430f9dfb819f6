// A fresh temporary directory, made the current directory for the lifetime of
// the object (TEMPUL.INI lives in the current directory).
#pragma once

#include <filesystem>
#include <string>

namespace tempul::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes (or reads) a file inside the directory, bytes exactly.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The path of a file of tests/data, the recordings the tests read.
std::string TestDataPath(const std::string& name);

}  // namespace tempul::test
