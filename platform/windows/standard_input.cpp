// Standard input on Windows as the bytes a terminal would send. A console's key events
// become the characters and VT sequences the key decoder knows (a cursor key ESC [ A,
// F1 ESC O P), typed in raw mode; a pipe is read by a thread of its own, whose event the
// wait waits on; a file or NUL is read as it stands, always ready.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "console_input.h"
#include "platform/console/console.h"
#include "platform/console/standard_input.h"
#include "platform/core/runtime_error.h"

namespace viereck::platform {
namespace {

enum class Source : uint8_t { Unknown, Console, Pipe, Direct };

constexpr std::size_t kPipeCapacity = 65536;
constexpr std::size_t kPendingCapacity = 64;

struct InputState {
  Source Kind;
  HANDLE In;
  DWORD SavedInputMode;
  DWORD SavedOutputMode;
  UINT SavedOutputCodePage;
  bool InputModeSet;
  bool OutputModeSet;
  bool CodePageSet;
  bool HookAdded;
  // Bytes of one key event that did not fit the caller's room.
  char Pending[kPendingCapacity];
  std::size_t PendingCount;
  WCHAR HighSurrogate;
  // The pipe's reader thread and what it has read.
  SRWLOCK Lock;
  HANDLE Ready;  // manual reset: set while bytes wait or input has ended; always set for a file
  HANDLE Room;   // auto reset: the buffer has room again
  char Buffer[kPipeCapacity];
  std::size_t Count;
  bool Ended;
  void (*Resized)();  // told of a change of the console's size
};
constinit InputState input = {};

void RestoreModes() {
  if (input.InputModeSet) SetConsoleMode(input.In, input.SavedInputMode);
  input.InputModeSet = false;
  if (input.OutputModeSet) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), input.SavedOutputMode);
  input.OutputModeSet = false;
  if (input.CodePageSet) SetConsoleOutputCP(input.SavedOutputCodePage);
  input.CodePageSet = false;
}

DWORD WINAPI ReadPipe(void*) {
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input.In, chunk, sizeof chunk, &got, nullptr) || got == 0) {
      AcquireSRWLockExclusive(&input.Lock);
      input.Ended = true;
      SetEvent(input.Ready);
      ReleaseSRWLockExclusive(&input.Lock);
      return 0;
    }
    std::size_t done = 0;
    while (done < got) {
      AcquireSRWLockExclusive(&input.Lock);
      std::size_t n = got - done < kPipeCapacity - input.Count ? got - done : kPipeCapacity - input.Count;
      std::memcpy(input.Buffer + input.Count, chunk + done, n);
      input.Count += n;
      done += n;
      if (input.Count > 0) SetEvent(input.Ready);
      ReleaseSRWLockExclusive(&input.Lock);
      if (done < got) WaitForSingleObject(input.Room, INFINITE);
    }
  }
}

void Classify() {
  if (input.Kind != Source::Unknown) return;
  input.In = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input.In == nullptr || input.In == INVALID_HANDLE_VALUE) {
    input.Kind = Source::Direct;
    input.Ended = true;
  } else if (GetConsoleMode(input.In, &mode)) {
    input.Kind = Source::Console;
  } else if (GetFileType(input.In) == FILE_TYPE_PIPE) {
    input.Kind = Source::Pipe;
    input.Lock = SRWLOCK_INIT;
    input.Ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    input.Room = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, ReadPipe, nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
  } else {
    input.Kind = Source::Direct;
  }
  if (input.Kind == Source::Direct) input.Ready = CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

// The VT sequence of a key that gives no character; null for keys that send nothing.
const char* SequenceOf(WORD key) {
  switch (key) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    case VK_F11: return "\x1b[23~";
    case VK_F12: return "\x1b[24~";
    default: return nullptr;
  }
}

void AddPending(const char* bytes, std::size_t length) {
  if (input.PendingCount + length > kPendingCapacity) return;
  std::memcpy(input.Pending + input.PendingCount, bytes, length);
  input.PendingCount += length;
}

// One character as UTF-8; a surrogate pair arrives in two events.
void AddCharacter(WCHAR c) {
  unsigned long code = c;
  if (c >= 0xD800 && c <= 0xDBFF) {
    input.HighSurrogate = c;
    return;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (input.HighSurrogate == 0) return;
    code = 0x10000 + ((static_cast<unsigned long>(input.HighSurrogate) - 0xD800) << 10) + (c - 0xDC00);
  }
  input.HighSurrogate = 0;
  char bytes[4];
  std::size_t n = 0;
  if (code < 0x80) {
    bytes[n++] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | code >> 6);
    bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | code >> 12);
    bytes[n++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | code >> 18);
    bytes[n++] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  AddPending(bytes, n);
}

void AddKey(const KEY_EVENT_RECORD& key) {
  WCHAR c = key.uChar.UnicodeChar;
  // Alt and the digits of the number pad give their character when Alt goes up.
  if (!key.bKeyDown && !(key.wVirtualKeyCode == VK_MENU && c != 0)) return;
  for (WORD i = 0; i < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++i) {
    if (c == '\t' && (key.dwControlKeyState & SHIFT_PRESSED) != 0) {
      AddPending("\x1b[Z", 3);
    } else if (c != 0) {
      AddCharacter(c);
    } else if (const char* sequence = SequenceOf(key.wVirtualKeyCode)) {
      AddPending(sequence, std::strlen(sequence));
    }
  }
}

// Turns the console's waiting events into bytes, without waiting.
void DrainConsole() {
  for (;;) {
    DWORD events = 0;
    if (!GetNumberOfConsoleInputEvents(input.In, &events) || events == 0) return;
    if (input.PendingCount + 16 > kPendingCapacity) return;
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input.In, &record, 1, &got) || got == 0) return;
    if (record.EventType == KEY_EVENT) AddKey(record.Event.KeyEvent);
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT && input.Resized != nullptr) input.Resized();
  }
}

std::size_t TakePending(char* into, std::size_t room) {
  std::size_t n = input.PendingCount < room ? input.PendingCount : room;
  std::memcpy(into, input.Pending, n);
  std::memmove(input.Pending, input.Pending + n, input.PendingCount - n);
  input.PendingCount -= n;
  return n;
}

std::size_t TakeFromPipe(char* into, std::size_t room, bool& ended) {
  AcquireSRWLockExclusive(&input.Lock);
  std::size_t n = input.Count < room ? input.Count : room;
  std::memcpy(into, input.Buffer, n);
  std::memmove(input.Buffer, input.Buffer + n, input.Count - n);
  input.Count -= n;
  if (n > 0) SetEvent(input.Room);
  if (input.Count == 0 && !input.Ended) ResetEvent(input.Ready);
  ended = input.Ended && input.Count == 0;
  ReleaseSRWLockExclusive(&input.Lock);
  return n;
}

// A console on standard output takes the escape sequences (the screen's clearing, the
// terminal picture) and UTF-8, whatever standard input is.
// The console's output code page is UTF-8 while the program runs, also when only
// standard error is the console (the report redirected), so that a message naming a
// path shows its letters; the code page the console had is put back at the end.
void TakeConsoleOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD out_mode = 0, error_mode = 0;
  bool output_console = GetConsoleMode(out, &out_mode) != 0;
  if (!input.CodePageSet && (output_console || GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &error_mode))) {
    input.SavedOutputCodePage = GetConsoleOutputCP();
    input.CodePageSet = SetConsoleOutputCP(CP_UTF8) != 0;
  }
  if (input.OutputModeSet || !output_console) return;
  input.SavedOutputMode = out_mode;
  SetConsoleMode(out, out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  input.OutputModeSet = true;
}

}  // namespace

bool TakeConsoleInput() {
  Classify();
  if (!input.HookAdded) {
    AddExitHook(RestoreModes);
    input.HookAdded = true;
  }
  TakeConsoleOutput();
  if (input.Kind != Source::Console) return false;
  if (input.InputModeSet) return true;
  DWORD mode = 0;
  GetConsoleMode(input.In, &mode);
  input.SavedInputMode = mode;
  // Ctrl-C stays the system's (processed input): it is Ctrl-Break, also while the
  // program computes. Keys come one by one, not echoed.
  DWORD raw = (mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT) &
              ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  if (!SetConsoleMode(input.In, raw | ENABLE_VIRTUAL_TERMINAL_INPUT)) SetConsoleMode(input.In, raw);
  input.InputModeSet = true;
  return true;
}

void RestoreConsoleInput() { RestoreModes(); }

InputHandle StandardInputHandle() {
  Classify();
  HANDLE handle = input.Kind == Source::Console ? input.In : input.Ready;
  return handle != nullptr ? reinterpret_cast<InputHandle>(handle) : kNoInputHandle;
}

long ReadStandardInput(char* into, std::size_t room) {
  Classify();
  switch (input.Kind) {
    case Source::Console: DrainConsole(); return static_cast<long>(TakePending(into, room));
    case Source::Pipe: {
      bool ended = false;
      std::size_t n = TakeFromPipe(into, room, ended);
      return n > 0 ? static_cast<long>(n) : ended ? -1 : 0;
    }
    case Source::Direct:
    case Source::Unknown: break;
  }
  if (input.Ended) return -1;
  DWORD got = 0;
  if (!ReadFile(input.In, into, static_cast<DWORD>(room), &got, nullptr) || got == 0) {
    input.Ended = true;
    return -1;
  }
  return static_cast<long>(got);
}

std::size_t StandardInputWaiting(std::size_t limit) {
  Classify();
  switch (input.Kind) {
    case Source::Console: {
      DrainConsole();
      return input.PendingCount < limit ? input.PendingCount : limit;
    }
    case Source::Pipe: {
      AcquireSRWLockExclusive(&input.Lock);
      std::size_t held = input.Count;
      ReleaseSRWLockExclusive(&input.Lock);
      DWORD more = 0;
      if (!PeekNamedPipe(input.In, nullptr, 0, nullptr, &more, nullptr)) more = 0;
      return held + more < limit ? held + more : limit;
    }
    case Source::Direct:
    case Source::Unknown: break;
  }
  if (input.Ended) return 0;
  LARGE_INTEGER size{}, at{}, zero{};
  if (GetFileType(input.In) == FILE_TYPE_DISK && GetFileSizeEx(input.In, &size) &&
      SetFilePointerEx(input.In, zero, &at, FILE_CURRENT)) {
    LONGLONG left = size.QuadPart - at.QuadPart;
    return left <= 0 ? 0 : left < static_cast<LONGLONG>(limit) ? static_cast<std::size_t>(left) : limit;
  }
  return limit;
}

bool AwaitStandardInput(int timeout_ms) {
  HANDLE handle = reinterpret_cast<HANDLE>(StandardInputHandle());
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;  // ended: the read says so
  return WaitForSingleObject(handle, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
}

bool StandardInputIsTerminal() {
  Classify();
  return input.Kind == Source::Console;
}

// The console's window, in cells; a console tells no pixels.
bool TerminalArea(int& columns, int& rows, int& pixels_x, int& pixels_y) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  pixels_x = pixels_y = 0;
  return columns > 0 && rows > 0;
}

// A console reports a change of its size among its input events.
void WatchTerminalSize(void (*resized)()) { input.Resized = resized; }

// What the console has been given, it has shown.
void DropTerminalOutput() {}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    // A program started without a console or a redirection has no handle there.
    int opened = _open("NUL", _O_RDONLY | _O_BINARY);
    if (opened != fd && opened >= 0) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

}  // namespace viereck::platform
