// The plot channel: the HP-GL/2 stream, inside its PCL 5 reset and entry sequence, to
// the serial port, the parallel port, a file or standard output. Every write is a write
// group: pieces appended in order, then the end step, which hands a device its
// characters at once and stops the system when a piece failed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/channel/text_channel.h"
#include "plot/device.h"

namespace viereck::plot {

struct PlotterState {
  bool PlotterOn;       // mirror the picture on the plot channel; false after start-up
  uint8_t Orientation;  // 0: coordinate system turned by RO90 (A4 across), 1: upright
  int16_t PaperMaxX;    // plotter units, 0 until PlotterSetup
  int16_t PaperMaxY;    // plotter units, 0 until PlotterSetup
};
PlotterState& Plotter();

// The channel.
platform::TextChannel& PlotFile();
// Everything back to zero, the channel closed with nothing written (tests).
void ResetPlotOutput();

// Pieces of a write group, then its end step, which stops the system when a piece failed.
void PlotAppend(std::string_view text);
void PlotAppend(char c);
void PlotAppend(int value);  // plain decimal, "-" for negative values
void PlotEndGroup();

template <class... Pieces>
void PlotGroup(const Pieces&... pieces) {
  (PlotAppend(pieces), ...);
  PlotEndGroup();
}

// Start-up: SelectPlotChannel(1), PlotterOn false, Orientation 0.
void PlotOutputInit();
// 0 "COM1", 1 "Lpt1", 2 a file name asked for on the console (empty: standard
// output), other kinds keep the present name; then the channel is opened anew.
void SelectPlotChannel(int16_t kind);

void StartPlotter();  // when PlotterOn: PlotterReset, PlotterSetup
void PlotterReset();  // ESC E, ESC %0B
void PlotterSetup();  // when PlotterOn: IN;IP;IW;VS20;SP1 and the limits
void PlotterMoveTo(DevicePoint p);
void PlotterDrawTo(DevicePoint p, int16_t pen);
void PlotterRectangle(DeviceRect r, int16_t pen);
void StopPlotter();  // when PlotterOn: SP0; ESC E, then flush and close

// The rest of the stream's words. Like the primitives they write whenever called; the
// drawing modules call them only when PlotterIsOn.
bool PlotterIsOn();
void PlotterLabel(std::string_view text);  // LB, the text as stored, ETX ;
void PlotterThinPen();                     // PW0.1, for frame, axes and ticks
void PlotterDefaultPen();                  // PW
void PlotterCharacterSize();               // SI,0.09,0.2: 0.9 mm wide, 2 mm high
void PlotterSolidLines();                  // WU0 PW0.15 UL LT
void PlotterDashedLines();                 // WU0 PW0 UL8,2,7,2,7,2,7 LT8,2.0,1

}  // namespace viereck::plot
