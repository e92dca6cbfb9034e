#include "terminal_query.h"

#include <cstring>
#include <string_view>

#include "platform/console/standard_input.h"
#include "platform/console/terminal.h"
#include "platform/core/os_io.h"
#include "platform/core/run_environment.h"

namespace viereck::platform {
namespace {

// An ESC [ ... sequence's numbers, at most 16 of them.
struct Numbers {
  int Value[16];
  int Count;
};

Numbers ReadNumbers(const char* from, const char* to) {
  Numbers n{};
  n.Count = 1;
  for (; from < to; ++from) {
    if (*from >= '0' && *from <= '9') {
      if (n.Value[n.Count - 1] < 100000) n.Value[n.Count - 1] = n.Value[n.Count - 1] * 10 + (*from - '0');
    } else if (*from == ';' && n.Count < 16) {
      ++n.Count;
    }
  }
  return n;
}

// Takes an answer that begins ESC [ at bytes[0]; false when the sequence is no answer.
bool TakeCsi(const char* bytes, std::size_t length, TerminalReplies& replies) {
  const bool is_private = length > 2 && bytes[2] == '?';
  const char final = bytes[length - 1];
  Numbers n = ReadNumbers(bytes + 2, bytes + length - 1);
  if (is_private && final == 'c') {
    replies.Answered = true;
    for (int i = 0; i < n.Count; ++i) replies.Sixel = replies.Sixel || n.Value[i] == 4;
    return true;
  }
  if (!is_private && final == 't' && n.Count == 3 && (n.Value[0] == 4 || n.Value[0] == 6)) {
    (n.Value[0] == 4 ? replies.AreaY : replies.CellY) = n.Value[1];
    (n.Value[0] == 4 ? replies.AreaX : replies.CellX) = n.Value[2];
    return true;
  }
  return false;
}

}  // namespace

std::size_t WriteQueries(char* into, std::size_t capacity, bool with_size, bool with_kitty) {
  // The kitty query: a one-pixel image that is only checked (a=q), never kept.
  std::string_view kitty = with_kitty ? "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" : "";
  std::string_view size = with_size ? "\x1b[14t\x1b[16t" : "";
  std::string_view attributes = "\x1b[c";
  std::size_t n = 0;
  for (std::string_view part : {kitty, size, attributes}) {
    if (n + part.size() > capacity) break;
    std::memcpy(into + n, part.data(), part.size());
    n += part.size();
  }
  return n;
}

std::size_t TakeReplies(const char* bytes, std::size_t length, bool more_may_come, TerminalReplies& replies, char* keys,
                        std::size_t& used) {
  std::size_t i = 0, k = 0;
  AnswerLeft left = AnswerLeft::None;
  while (i < length) {
    const Token t = NextToken(bytes + i, length - i, more_may_come, left);
    if (t.Kind == TokenKind::NeedMore) break;
    const char* token = bytes + i;
    bool taken = false;
    if (t.Kind == TokenKind::Reply && token[1] == '[') {
      taken = TakeCsi(token, t.Used, replies);
    } else if (t.Kind == TokenKind::Reply) {  // ESC _ ... ESC \ : the kitty graphics answer
      std::string_view body(token + 2, t.Used - 4);
      if (!body.empty() && body[0] == 'G' && body.find(";OK") != std::string_view::npos) replies.Kitty = true;
      taken = true;
    }
    if (!taken) {  // a key, or what the console's own reading makes of it
      std::memcpy(keys + k, token, t.Used);
      k += t.Used;
    }
    i += t.Used;
  }
  used = i;
  return k;
}

std::size_t AskTerminal(int bound_ms, bool with_size, TerminalReplies& replies, char* other, std::size_t room) {
  char queries[96];
  std::size_t n = WriteQueries(queries, sizeof queries, with_size, !Environment().Multiplexer);
  if (!WriteAll(kStandardOutput, queries, n)) return 0;
  const long long deadline = MonotonicMs() + bound_ms;
  char bytes[256];
  std::size_t count = 0, kept = 0, used = 0;
  while (!replies.Answered) {
    const long long left = deadline - MonotonicMs();
    if (left <= 0 || room - kept < sizeof bytes) break;
    if (!AwaitStandardInput(static_cast<int>(left))) break;
    long got = ReadStandardInput(bytes + count, sizeof bytes - count);
    if (got < 0) break;
    if (got == 0) continue;
    count += static_cast<std::size_t>(got);
    // A full buffer waits for nothing: an answer that long is read on by the console.
    kept += TakeReplies(bytes, count, count < sizeof bytes, replies, other + kept, used);
    std::memmove(bytes, bytes + used, count - used);
    count -= used;
  }
  // What is left after the bound, an answer cut short among it, is the console's.
  std::size_t rest = count < room - kept ? count : room - kept;
  std::memcpy(other + kept, bytes, rest);
  return kept + rest;
}

}  // namespace viereck::platform
