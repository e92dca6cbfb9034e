// Between the program and its window module (viereck-window.so, built on SDL2): the
// program loads the module only when a window is wanted, so that a run without one never
// loads SDL2. Plain C, so that either side can change alone.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct ViereckWindowHost {
  // The window or the display went away while the picture was shown: said once; the
  // module then ends the picture as a closed window does and touches the display no more.
  void (*Lost)(const char* why);
  // The display broke while the window was starting, where nothing can go on: the
  // program says why and stops as a window that could not start. Does not return.
  void (*StartFailed)(const char* why);
};

struct ViereckWindowApi {
  int Version;  // kViereckWindowVersion
  // Opens the window "Viereck" for a 640 by 480 picture in the 16 colours of `palette`
  // (red, green, blue for each). Returns false and says why when no window can be shown;
  // `*tell` true then means the reason is worth a line even when a window was only tried
  // (a display that does not answer), false that there simply is no display.
  bool (*Open)(const ViereckWindowHost* host, const uint8_t* palette, char* why, std::size_t why_size, bool* tell);
  void (*Present)(const uint8_t* pixels);  // 480 rows of 640 colour numbers
  // The descriptor of the window's connection to its display, for the program's wait
  // for input: readable when something came for the window. -1 when there is none to
  // wait on; TakeKeys then has to be called again and again.
  int (*Descriptor)();
  // Handles all the window has received and gives the keys typed in it, at most `room`
  // key characters: a function key 0 and then its code, 3 Ctrl-Break. Afterwards only
  // what Present receives and what comes later makes the descriptor readable. A lost
  // window gives its close key, Esc, at every call.
  std::size_t (*TakeKeys)(char* keys, std::size_t room);
  void (*Close)();
};

// The module's one entry point.
const ViereckWindowApi* ViereckWindowEntry();
}

constexpr int kViereckWindowVersion = 3;
constexpr const char* kViereckWindowEntry = "ViereckWindowEntry";
constexpr const char* kViereckWindowModule = "viereck-window.so";
