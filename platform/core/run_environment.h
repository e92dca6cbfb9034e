// What the environment says of a run, read once at start and handed to the platform
// layers from here: nothing below reads a variable of its own.
#pragma once

namespace viereck::platform {

struct RunEnvironment {
  const char* Graphics;  // VIERECK_GRAPHICS; "" when unset
  const char* Com1Path;  // VIERECK_COM1, else kCom1Device
  const char* Lpt1Path;  // VIERECK_LPT1, else kLpt1Device
  bool HasDisplay;       // DISPLAY or WAYLAND_DISPLAY set and not empty
  const char* Term;      // TERM; "" when unset
  bool Utf8;             // the locale (LC_ALL, LC_CTYPE or LANG, the first set) is UTF-8
  bool NoColor;          // NO_COLOR set and not empty
  bool TrueColor;        // COLORTERM is truecolor or 24bit
  bool Multiplexer;      // in tmux or screen: TMUX or STY set, or TERM screen* or tmux*
};

// The first serial and the first parallel port of the system, named in its os_io.cpp.
extern const char kCom1Device[];
extern const char kLpt1Device[];
// The value of the variable `name` in UTF-8, or null when it is not set; the system's
// os_io.cpp reads it (Windows from the wide environment). It lives to the end of the run.
const char* EnvironmentVariable(const char* name);

// No variable set: auto graphics, the ports' usual devices, no terminal, no display.
inline constexpr RunEnvironment kEmptyEnvironment = {"",    kCom1Device, kLpt1Device, false, "",
                                                     false, false,       false,       false};

// Reads the variables; the program calls it first thing.
void ReadRunEnvironment();
// The record read; before ReadRunEnvironment, an empty environment.
const RunEnvironment& Environment();
// Tests put a record of their own in place.
void SetRunEnvironment(const RunEnvironment& environment);

// TERM=dumb: a terminal that takes no escape sequences (an editor's shell buffer, a
// CI log). Nothing the program writes to it may hold one.
bool DumbTerminal(const RunEnvironment& environment);
// The terminal named by TERM takes escape sequences: TERM is set and not dumb. An
// unset TERM names no terminal, so nothing is drawn there unless asked for by name.
bool TermTakesEscapes(const RunEnvironment& environment);

}  // namespace viereck::platform
