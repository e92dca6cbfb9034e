/*
 * Keeps one process-wide record of the environment variables the program heeds. ReadRunEnvironment
 * fills it and SetRunEnvironment replaces it whole; Environment hands out a reference to that same
 * record, so a later change shows through references already held.
 */
#include "run_environment.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

namespace viereck::platform {
namespace {

// Constant-initialized, so static initializers elsewhere can already read it, with the empty
// values.
constinit RunEnvironment environment = kEmptyEnvironment;

const char* Variable(const char* name, const char* otherwise) {
  const char* value = EnvironmentVariable(name);
  return value != nullptr ? value : otherwise;
}

bool Contains(const char* text, const char* part) {
  for (; *text != '\0'; ++text)
    if (strncasecmp(text, part, std::strlen(part)) == 0) return true;
  return false;
}

// The locale as the C library would take it from the environment.
bool LocaleIsUtf8() {
  // The first variable that is not empty decides alone: LC_ALL=C with LANG=en_US.UTF-8 is not
  // UTF-8.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = Variable(name, "");
    if (*value != '\0') return Contains(value, "utf-8") || Contains(value, "utf8");
  }
  return false;
}

}  // namespace

void ReadRunEnvironment() {
  RunEnvironment e = kEmptyEnvironment;
  e.Graphics = Variable("VIERECK_GRAPHICS", "");
  e.Com1Path = Variable("VIERECK_COM1", kEmptyEnvironment.Com1Path);
  e.Lpt1Path = Variable("VIERECK_LPT1", kEmptyEnvironment.Lpt1Path);
  e.HasDisplay = *Variable("DISPLAY", "") != '\0' || *Variable("WAYLAND_DISPLAY", "") != '\0';
  e.Term = Variable("TERM", "");
  e.Utf8 = LocaleIsUtf8();
  e.NoColor = *Variable("NO_COLOR", "") != '\0';
  const char* colors = Variable("COLORTERM", "");
  e.TrueColor = std::strcmp(colors, "truecolor") == 0 || std::strcmp(colors, "24bit") == 0;
  // The TERM names are compared as prefixes, so "screen-256color" counts too.
  e.Multiplexer = *Variable("TMUX", "") != '\0' || *Variable("STY", "") != '\0' ||
                  std::strncmp(e.Term, "screen", 6) == 0 || std::strncmp(e.Term, "tmux", 4) == 0;
  environment = e;
}

const RunEnvironment& Environment() { return environment; }

void SetRunEnvironment(const RunEnvironment& e) { environment = e; }

// `e.Term` must not be null here or below; an unset TERM is stored as "".
bool DumbTerminal(const RunEnvironment& e) { return std::strcmp(e.Term, "dumb") == 0; }

bool TermTakesEscapes(const RunEnvironment& e) { return *e.Term != '\0' && !DumbTerminal(e); }

}  // namespace viereck::platform
