/*
 * Buffers text for standard output and keeps a ring of keys taken from standard input. The reading
 * functions flush the output before they look for input, so a prompt shows before the wait. Keys
 * enter the ring through Fill, which polls and reads descriptor 0, or through PushKey, which a key
 * pump can call when KeyAvailable or ReadKeyChar runs it. The state is file-wide and has no lock.
 */
#include "console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console_internal.h"
#include "number_text.h"
#include "runtime_error.h"

namespace viereck::platform {
namespace {

constexpr std::size_t kOutputCapacity = 4096;
constinit char output[kOutputCapacity] = {};
constinit std::size_t output_length = 0;

constinit bool input_ended = false;
constinit KeyPump key_pump = nullptr;
constexpr int kQueueCapacity = 64;
constinit char queue[kQueueCapacity] = {};
constinit int queue_head = 0;
constinit int queue_count = 0;

// One write may take only part of the text: of 4096 bytes with 1000 taken, 3096 are offered again.
// A zero count is a failure, so the loop cannot spin.
bool WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// A key that finds 64 waiting is dropped. With the head at 62 and three keys waiting, the next
// goes to slot (62 + 3) % 64 = 1.
void Queue(char c) {
  if (queue_count < kQueueCapacity) {
    queue[(queue_head + queue_count) % kQueueCapacity] = c;
    ++queue_count;
  }
}

char Dequeue() {
  char c = queue[queue_head];
  queue_head = (queue_head + 1) % kQueueCapacity;
  --queue_count;
  return c;
}

// Moves bytes that standard input has ready into the queue; waits up to `timeout_ms`.
void Fill(int timeout_ms) {
  if (input_ended) return;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  char bytes[kQueueCapacity];
  // Needs room in the queue: a read of 0 bytes would return 0, which counts below as the end of
  // input.
  int room = kQueueCapacity - queue_count;
  ssize_t n = read(STDIN_FILENO, bytes, static_cast<std::size_t>(room));
  if (n <= 0) {
    if (n == 0 || errno != EINTR) input_ended = true;
    return;
  }
  for (ssize_t i = 0; i < n; ++i) Queue(bytes[i]);
}

bool KeysCanCome() { return !input_ended || key_pump != nullptr; }

}  // namespace

void ConsoleAppend(std::string_view text) {
  while (!text.empty()) {
    if (output_length == kOutputCapacity) ConsoleFlush();
    // 5000 characters into an empty buffer: 4096 are copied, the next round flushes them, and 904
    // stay collected.
    std::size_t n = std::min(text.size(), kOutputCapacity - output_length);
    std::memcpy(output + output_length, text.data(), n);
    output_length += n;
    text.remove_prefix(n);
  }
}

void ConsoleAppend(char c) { ConsoleAppend(std::string_view(&c, 1)); }
void ConsoleAppend(long long value) { ConsoleAppend(FormatInteger(value).View()); }
void ConsoleAppend(Fixed number) {
  ConsoleAppend(FormatFixed(number.Value, number.Width, number.Decimals).View());
}

void ConsoleFlush() {
  std::size_t length = output_length;
  // Emptied before the write, so that a flush made while the error is handled does not send the
  // same text again.
  output_length = 0;
  if (length > 0 && !WriteAll(output, length)) RunError(101, "ConsoleWrite");
}

void ConsoleFlushQuietly() {
  std::size_t length = output_length;
  output_length = 0;
  if (length > 0) WriteAll(output, length);
}

void SetKeyPump(KeyPump pump) { key_pump = pump; }

void PushKey(char c) {
  if (c == 3) CtrlBreak();
  Queue(c);
}

bool KeyAvailable() {
  ConsoleFlush();
  if (queue_count == 0) Fill(0);
  if (queue_count == 0 && key_pump != nullptr) key_pump();
  return queue_count > 0;
}

char ReadKeyChar() {
  ConsoleFlush();
  while (queue_count == 0 && KeysCanCome()) {
    if (key_pump != nullptr) {
      key_pump();
      // The wait is cut to 10 ms so that the pump soon gets another turn.
      if (queue_count == 0) Fill(10);
    } else {
      Fill(-1);
    }
  }
  if (queue_count == 0) return 0;
  char c = Dequeue();
  if (c == 3) CtrlBreak();
  return c;
}

std::size_t ConsoleReadLn(char* into, std::size_t capacity) {
  constexpr std::size_t kLineMax = 126;
  char line[kLineMax];
  std::size_t length = 0;
  for (;;) {
    ConsoleFlush();
    if (queue_count == 0) Fill(-1);
    if (queue_count == 0) break;  // input has ended
    char c = Dequeue();
    if (c == 3) CtrlBreak();
    if (c == '\r' || c == '\n') {
      ConsoleWrite("\r\n");
      break;
    }
    if (c == '\b' || c == 127) {
      if (length > 0) {
        --length;
        ConsoleWrite("\b \b");
      }
    } else if (c == 27) {
      while (length > 0) {
        --length;
        ConsoleWrite("\b \b");
      }
    } else if (static_cast<unsigned char>(c) >= 32 && length < kLineMax) {
      // The unsigned comparison lets bytes from 128 up through even where char is signed; past 126
      // characters, input is dropped without an echo.
      line[length++] = c;
      ConsoleWrite(c);
    }
  }
  ConsoleFlush();
  std::size_t n = std::min(length, capacity);
  if (into != nullptr) std::memcpy(into, line, n);
  return n;
}

void ConsoleReadLn() { ConsoleReadLn(nullptr, 0); }

void ClearScreen() {
  // Output redirected into a file gets no escape sequences.
  if (isatty(STDOUT_FILENO)) ConsoleWrite("\x1b[H\x1b[2J");
}

}  // namespace viereck::platform
