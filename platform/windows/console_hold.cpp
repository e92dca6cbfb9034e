#include "console_hold.h"

#include <windows.h>

namespace viereck::platform {
namespace {

constinit HANDLE main_thread = nullptr;
constinit DWORD main_thread_id = 0;
constinit LONG held = 0;

bool OnlyModifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN || key == VK_RWIN ||
         key == VK_CAPITAL || key == VK_NUMLOCK || key == VK_SCROLL;
}

}  // namespace

void NoteMainThread() {
  main_thread_id = GetCurrentThreadId();
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
}

void HoldOwnConsole(int code) {
  if (code == 0 || InterlockedExchange(&held, 1) != 0) return;
  // The program and its console alone: no cmd, no PowerShell shares the window.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return;
  // Ctrl-C ends the picture or the report through another thread: the program stops
  // where it is while the line is read.
  if (main_thread != nullptr && GetCurrentThreadId() != main_thread_id) SuspendThread(main_thread);
  // The key is read from the console, so the console is put in front of the picture's
  // window, which may have had the keyboard.
  if (HWND window = GetConsoleWindow()) SetForegroundWindow(window);
  static const wchar_t kLine[] = L"Taste dr\u00fccken, um das Fenster zu schlie\u00dfen.";
  DWORD written = 0;
  WriteConsoleW(out, kLine, sizeof kLine / sizeof kLine[0] - 1, &written, nullptr);
  // Keys typed before the line are not the answer to it; Ctrl-C is a key like the others.
  SetConsoleMode(in, 0);
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !OnlyModifier(record.Event.KeyEvent.wVirtualKeyCode))
      return;
  }
}

}  // namespace viereck::platform
