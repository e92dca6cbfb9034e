#include "plot/plotter.h"

#include "platform/console/console.h"
#include "platform/core/number_text.h"
#include "platform/core/runtime_error.h"

namespace viereck::plot {
namespace {

constexpr char ESC = 27;
constexpr char ETX = 3;  // the label terminator

struct PlotOutputState {
  PlotterState Plotter;
  platform::TextChannel PlotFile;
  char PlotFileName[256];  // as typed for kind 2, up to 255 characters
  std::size_t PlotFileNameLength;
};
constinit PlotOutputState state = {};

// Drawing area in plotter units: A4 across when the coordinate system is turned.
constexpr int16_t kLongSide = 10860;  // 271.5 mm
constexpr int16_t kShortSide = 7910;  // 197.75 mm

void Check(int error, const char* where) {
  if (error != 0) platform::RunError(error, where);
}

}  // namespace

PlotterState& Plotter() { return state.Plotter; }
platform::TextChannel& PlotFile() { return state.PlotFile; }

// The channel is discarded before the state is zeroed, because zeroing overwrites the channel
// object itself.
void ResetPlotOutput() {
  platform::DiscardText(state.PlotFile);
  state = {};
}

void PlotAppend(std::string_view text) { platform::TextAppend(state.PlotFile, text); }
// Without this overload a char would promote to int, and ESC would go out as the digits 27.
void PlotAppend(char c) { platform::TextAppend(state.PlotFile, std::string_view(&c, 1)); }
void PlotAppend(int value) { platform::TextAppend(state.PlotFile, platform::FormatInteger(value).View()); }
void PlotEndGroup() { Check(platform::TextEndGroup(state.PlotFile), "PlotEndGroup"); }

void PlotOutputInit() {
  SelectPlotChannel(1);
  state.Plotter.PlotterOn = false;
  state.Plotter.Orientation = 0;
}

void SelectPlotChannel(int16_t kind) {
  switch (kind) {
    case 0: platform::AssignText(state.PlotFile, "COM1"); break;
    case 1: platform::AssignText(state.PlotFile, "Lpt1"); break;
    case 2:
      platform::ClearScreen();
      platform::ConsoleWriteLn();
      platform::ConsoleWriteLn();
      platform::ConsoleWriteLn(" Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:");
      platform::ConsoleWrite(" z.B.: A:\\logar1.dat:   ");
      state.PlotFileNameLength = platform::ConsoleReadLn(state.PlotFileName, sizeof state.PlotFileName - 1);
      platform::AssignText(state.PlotFile, {state.PlotFileName, state.PlotFileNameLength});
      break;
    default: break;  // the present name is opened anew
  }
  Check(platform::RewriteText(state.PlotFile), "SelectPlotChannel");
}

void StartPlotter() {
  if (!state.Plotter.PlotterOn) return;
  // A Ctrl-Break while the plot is sent waits for the key wait: the plotter is never
  // left in the middle of a line with its pen down.
  platform::HoldCtrlBreak(true);
  PlotterReset();
  PlotterSetup();
}

void PlotterReset() {
  PlotGroup(ESC, "E");
  PlotGroup(ESC, "%0B");
}

// The limits follow the orientation: 0 gives 10860 by 7910, 1 gives 7910 by 10860, other values
// leave them unchanged.
void PlotterSetup() {
  if (!state.Plotter.PlotterOn) return;
  PlotGroup("IN;IP;IW;VS20;SP1");
  if (state.Plotter.Orientation == 0) {
    PlotGroup("RO90");
    state.Plotter.PaperMaxX = kLongSide;
    state.Plotter.PaperMaxY = kShortSide;
  } else if (state.Plotter.Orientation == 1) {
    state.Plotter.PaperMaxX = kShortSide;
    state.Plotter.PaperMaxY = kLongSide;
  }
}

void PlotterMoveTo(DevicePoint p) { PlotGroup("PU;PA", p.X, ",", p.Y, ";"); }

// Selects the pen before lowering it, in two groups: {20, 7770} with pen 8 sends "SP8;" and then
// "PD;PA20,7770;".
void PlotterDrawTo(DevicePoint p, int16_t pen) {
  PlotGroup("SP", pen, ";");
  PlotGroup("PD;PA", p.X, ",", p.Y, ";");
}

// The corners in this order whatever their values: nothing is sorted or clipped.
void PlotterRectangle(DeviceRect r, int16_t pen) {
  PlotterMoveTo({r.Left, r.Bottom});
  PlotterDrawTo({r.Right, r.Bottom}, pen);
  PlotterDrawTo({r.Right, r.Top}, pen);
  PlotterDrawTo({r.Left, r.Top}, pen);
  PlotterDrawTo({r.Left, r.Bottom}, pen);
  PlotGroup("PU");
}

void StopPlotter() {
  if (!state.Plotter.PlotterOn) return;
  PlotGroup("SP0;");
  PlotGroup(ESC, "E");
  // A file holds the complete stream only once its last block is written.
  Check(platform::CloseText(state.PlotFile), "StopPlotter");
  platform::HoldCtrlBreak(false);
}

bool PlotterIsOn() { return state.Plotter.PlotterOn; }

// ETX ends the label text, so the semicolon after it is read as a separator and not drawn.
void PlotterLabel(std::string_view text) { PlotGroup("LB", text, ETX, ";"); }
void PlotterThinPen() { PlotGroup("PW0.1"); }
void PlotterDefaultPen() { PlotGroup("PW"); }
void PlotterCharacterSize() { PlotGroup("SI,0.09,0.2"); }

void PlotterSolidLines() {
  PlotGroup("WU0");
  PlotGroup("PW0.15");
  PlotGroup("UL");
  PlotGroup("LT");
}

// Three short dashes of 2/27 of the 2 mm pattern, each followed by a gap of 7/27.
void PlotterDashedLines() {
  // WU0 precedes PW because setting the width unit resets the pen width, and UL8 defines the
  // pattern before LT8 selects it. With 27 parts in 2 mm, a dash is about 0.15 mm and a gap about
  // 0.52 mm.
  PlotGroup("WU0");
  PlotGroup("PW0");
  PlotGroup("UL8,2,7,2,7,2,7");
  PlotGroup("LT8,2.0,1");
}

}  // namespace viereck::plot
