// resource-probe PROGRAM.exe ICON.pam: what Windows itself reads of a program's
// resources: "FileVersion=... ProductName=..." on standard output, and icon resource 1
// as Explorer loads it at 32 by 32, written as an RGBA PAM for comparing pixels.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Looks only in the string table of language 0407 and code page 04B0; strings stored under another
// pair count as missing.
bool Value(const std::vector<char>& info, const wchar_t* name, char* out, int room) {
  wchar_t path[128];
  swprintf(path, 128, L"\\StringFileInfo\\040704B0\\%ls", name);
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), path, &text, &length) || length == 0) return false;
  // Length -1 converts up to and including the terminating zero, so `out` can be printed as it is.
  // A text too long for `room` gives 0 and so false, not a shortened string.
  return WideCharToMultiByte(CP_UTF8, 0, static_cast<wchar_t*>(text), -1, out, room, nullptr, nullptr) > 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: resource-probe PROGRAM.exe ICON.pam\n");
    return 2;
  }
  DWORD unused = 0;
  DWORD size = GetFileVersionInfoSizeW(argv[1], &unused);
  std::vector<char> info(size > 0 ? size : 1);
  char version[64] = "", product[64] = "";
  // The size is tested first: when it is 0, the one-byte buffer is never parsed.
  if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, info.data()) ||
      !Value(info, L"FileVersion", version, sizeof version) || !Value(info, L"ProductName", product, sizeof product)) {
    std::printf("no version resource\n");
    return 1;
  }
  std::printf("FileVersion=%s ProductName=%s\n", version, product);
  // Mapped as data, so that the resources can be read without running any of the program's code.
  HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  auto icon = static_cast<HICON>(module ? LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0) : nullptr);
  if (icon == nullptr) {
    std::printf("no icon resource 1\n");
    return 1;
  }
  ICONINFO parts{};
  GetIconInfo(icon, &parts);
  BITMAPINFO format{};
  // The negative height asks for rows from the top down, the order a PAM has. At 32 bits a pixel a
  // row is 128 bytes with no padding, so 32 rows fill the buffer exactly.
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<unsigned char> bgra(32 * 32 * 4);
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, parts.hbmColor, 0, 32, bgra.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != 32) {
    std::printf("the icon's pixels cannot be read\n");
    return 1;
  }
  FILE* out = _wfopen(argv[2], L"wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "P7\nWIDTH 32\nHEIGHT 32\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    // GDI stores blue, green, red, alpha: the bytes 10 20 30 255 go out as 30 20 10 255.
    unsigned char rgba[4] = {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
    std::fwrite(rgba, 1, 4, out);
  }
  std::fclose(out);
  return 0;
}
