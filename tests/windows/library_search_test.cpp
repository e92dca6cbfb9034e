// Where a library is looked for on Windows: only in the program's own folder and in
// System32. A DLL of the same name in the current folder or in a folder on PATH, where
// anyone may have put one, is never loaded (planted_library.c leaves the file "planted"
// in the current folder when it is).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/core/shared_library.h"

namespace viereck::platform {
namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
  return wide;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return FolderOf(path);
}

class LibrarySearchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The planted DLL's own folder is neither the program's nor System32.
    planted_ = FolderOf(Wide(VIERECK_PLANTED_DLL));
    GetCurrentDirectoryW(MAX_PATH, saved_directory_);
    ASSERT_TRUE(SetCurrentDirectoryW(planted_.c_str()));
    DeleteFileW(L"planted");
  }
  void TearDown() override {
    SetCurrentDirectoryW(saved_directory_);
    DeleteFileW((planted_ + L"planted").c_str());
  }
  bool Marked() const { return GetFileAttributesW((planted_ + L"planted").c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::wstring planted_;
  wchar_t saved_directory_[MAX_PATH] = L"";
};

TEST_F(LibrarySearchTest, NeverFromTheCurrentFolderOrPath) {
  wchar_t path[32768];
  GetEnvironmentVariableW(L"PATH", path, 32768);
  std::wstring saved = path;
  SetEnvironmentVariableW(L"PATH", (planted_ + L";" + saved).c_str());
  char why[300] = "";
  void* library = OpenLibrary("planted.dll", why, sizeof why);
  SetEnvironmentVariableW(L"PATH", saved.c_str());
  EXPECT_EQ(library, nullptr);
  EXPECT_FALSE(Marked()) << "the planted DLL ran";
  EXPECT_NE(std::string(why).find("planted.dll: "), std::string::npos) << why;
  if (library != nullptr) CloseLibrary(library);
}

TEST_F(LibrarySearchTest, FromTheProgramsFolder) {
  std::wstring beside = ProgramFolder() + L"beside.dll";
  ASSERT_TRUE(CopyFileW(Wide(VIERECK_PLANTED_DLL).c_str(), beside.c_str(), FALSE));
  char why[300] = "";
  void* library = OpenLibrary("beside.dll", why, sizeof why);
  EXPECT_NE(library, nullptr) << why;
  EXPECT_TRUE(Marked());
  if (library != nullptr) CloseLibrary(library);
  DeleteFileW(beside.c_str());
}

}  // namespace
}  // namespace viereck::platform
