// Real files for tests: a fresh folder removed afterwards, what it holds, and a file's
// whole contents.
#pragma once

#include <string>

namespace viereck::testing_support {

// The bytes of the file at `path`; empty when there is none.
std::string Contents(const std::string& path);

// A new folder /tmp/viereck-TAG-XXXXXX, removed with all it holds when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const char* tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The names in the folder, hidden ones too, sorted, one blank after each: a left-over
  // temporary file shows.
  std::string Entries() const;

 private:
  std::string dir_;
};

}  // namespace viereck::testing_support
