/*
 * Answers a request for help or for the version before the program does its work. AnswerOptions
 * looks for either option and assembles the reply from constant text parts, the program's name and
 * the build's plot settings. WriteOut prints the parts in order with nothing between them, so each
 * part must carry its own spaces and line ends. The result is an exit code, or -1 when neither
 * option was given.
 */
#include "study/usage.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/core/run_environment.h"
#include "study/usage_text.h"

#ifndef VIERECK_VERSION
// Must be a string literal, because AnswerOptions joins it to its neighbours at compile time.
#define VIERECK_VERSION "unknown"
#endif

namespace viereck::study {
namespace {

// The usage in parts: the program's name between the first three, then the system's
// window line (usage_text.h) and its ports' devices between the others.
constexpr const char* kUsage = " [--help | --version]\n       ";
// Starts with a space because the program's name is printed just before it, and ends in an indent
// because the name follows again for the example command.
constexpr const char* kUsageCorners =
    " [--corners=AX,AY,BX,BY,CX,CY,DX,DY]\n"
    "\n"
    "Studies a general quadrilateral ABCD: its sides, angles, heights and area\n"
    "(Brahmagupta's general formula and two triangles). Draws it to scale in a\n"
    "640 by 480 picture, then prints a German report of 24 lines. Other arguments\n"
    "are ignored.\n"
    "\n"
    "The quadrilateral is the program's own, A(-10.8/-7.5) B(10.1/-5.1) C(6.3/2.9)\n"
    "D(-11.7/4.4), unless --corners (or --corners AX,...) gives its corners:\n"
    "counter-clockwise, each number decimal (digits, at most one point, no\n"
    "exponent, at most 12 characters), within +-1000, no three corners on one line.\n"
    "The scale follows the figure (1, 2 or 5 times a power of ten cm a unit). E.g.\n"
    "  ";
constexpr const char* kUsageKeys =
    " --corners=0,0,40.5,1.2,35,30.25,-3,20\n"
    "\n"
    "Keys:\n"
    "  any key       ends the picture, once it is complete\n"
    "  Enter         ends the report and the program (Backspace, Esc edit the line)\n"
    "  Ctrl-C        ends the program at once, exit code 255\n"
    "\n"
    "VIERECK_GRAPHICS chooses where the picture goes:\n"
    "  auto, unset   a window if there is a display, else the terminal, else memory\n";
// Ends inside an open parenthesis; AnswerOptions adds the two device names and closes it.
constexpr const char* kUsageDrivers =
    "  terminal      drawn in the terminal, for SSH: sixel or kitty pixels where the\n"
    "                terminal has them, else braille; terminal:sixel, terminal:kitty\n"
    "                and terminal:braille choose one\n"
    "  png:FILE      a PNG of the finished picture\n"
    "  trace:FILE    one line per drawing call\n"
    "  offscreen     drawn in memory only\n"
    "  none          no graphics: the run stops with exit code 1\n"
    "VIERECK_LPT1 and VIERECK_COM1 name the plot ports (else ";

constexpr const char* kExitCodes =
    "  0             normal end\n"
    "  1             graphics used without a graphics mode\n"
    "  2, 3, 4, 5    the plot file could not be opened\n"
    "  64            --corners refused: the line on standard error says why\n"
    "  101           a write failed\n"
    "  103           the plot channel written after it was closed\n"
    "  152, 160      the plot device not ready, or a write to it failed\n"
    "  200, 205, 207 division by zero, overflow, invalid operation\n"
    "  255           Ctrl-C\n";

// PlotChannel counts only when PlotterOn is set. The sentences have no line end, since
// kUsagePlottingBuild begins with one.
const char* WherePlotsGo(BuildPlotting plotting) {
  if (!plotting.PlotterOn) return "This build plots nothing.";
  switch (plotting.PlotChannel) {
    case 0: return "This build plots to COM1 (VIERECK_COM1).";
    case 1: return "This build plots to Lpt1 (VIERECK_LPT1).";
    default: return "This build plots into a file whose name it asks for.";
  }
}

// Writes the texts and flushes; a failed write (a full disk, a reader gone) is the
// program's write error.
int WriteOut(const char* program, std::initializer_list<const char*> texts) {
#ifdef SIGPIPE               // Windows has none: a write to a closed pipe fails there anyway
  // Reached only when an option is answered, so an ordinary run keeps its own signal handling.
  signal(SIGPIPE, SIG_IGN);  // a reader gone early is a write error, not death by a signal
#endif
  for (const char* text : texts) std::fputs(text, stdout);
  // Buffered text may fail only at the flush, while ferror still remembers a failure of an earlier
  // fputs, so the loop need not test each call.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
    return 101;
  }
  return 0;
}

}  // namespace

// The whole argument must match, and every position after the program's own is looked at:
// "--corners --help" prints the usage, while "--help=x" is passed over.
int AnswerOptions(int argc, const char* const* argv, const char* program, BuildPlotting plotting) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0)
      return WriteOut(program, {"Usage: ", program, kUsage, program, kUsageCorners, program, kUsageKeys, kUsageWindow,
                                kUsageDrivers, platform::kLpt1Device, ", ", platform::kCom1Device, ").\n\n",
                                WherePlotsGo(plotting), kUsagePlottingBuild, kUsageExitCodes, kExitCodes});
    if (std::strcmp(argv[i], "--version") == 0) return WriteOut(program, {program, " " VIERECK_VERSION "\n"});
  }
  // Differs from both codes WriteOut can return, so the caller can tell "go on" from a finished
  // answer.
  return -1;
}

}  // namespace viereck::study
