/*
 * Gives tests real files to work on, reporting a missing file or unreadable folder as an empty
 * string but a folder it can't create as an exception.
 */
#include "support/files.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace viereck::testing_support {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TempFolder::TempFolder(const char* tag) {
  std::string pattern = std::string("/tmp/viereck-") + tag + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  dir_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempFolder::Entries() const {
  dirent** list = nullptr;
  // "." and ".." fail this test, while ".a" passes because 'a' is above '.'.
  int n = scandir(
      dir_.c_str(), &list, [](const dirent* e) -> int { return e->d_name[0] != '.' || e->d_name[1] > '.'; }, alphasort);
  std::string names;
  // A failed scandir returns -1, which skips the loop.
  for (int i = 0; i < n; ++i) {
    names += std::string(list[i]->d_name) + " ";
    std::free(list[i]);
  }
  std::free(list);
  return names;
}

}  // namespace viereck::testing_support
