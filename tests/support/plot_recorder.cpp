/*
 * Routes the plot channel into a static in-memory port that stores each write as its own string.
 * The recorder object holds no data itself, so recorders alive together would share these groups.
 */
#include "support/plot_recorder.h"

#include "platform/channel/text_channel.h"
#include "plot/plotter.h"

namespace viereck::testing_support {
namespace {

// A device that takes every group at its end, so one write is one group.
class MemoryPort final : public platform::TextPort {
 public:
  int Open(platform::TextTarget, const char*) override { return 0; }
  bool TakesGroups() const override { return true; }
  int Write(const char* bytes, std::size_t length) override {
    // Copies by length, so zero bytes are kept and the caller may reuse its buffer.
    groups.emplace_back(bytes, length);
    return 0;
  }
  void Close() override {}

  std::vector<std::string> groups;
};

MemoryPort memory;

}  // namespace

PlotRecorder::PlotRecorder() {
  plot::ResetPlotOutput();
  memory.groups.clear();
  platform::TextChannel& channel = plot::PlotFile();
  channel.Port = &memory;
  platform::AssignText(channel, "Lpt1");
  platform::RewriteText(channel);
  plot::Plotter().PlotterOn = true;
}

PlotRecorder::~PlotRecorder() {
  plot::ResetPlotOutput();
  // Cleared after the reset, so anything the reset writes is dropped too.
  memory.groups.clear();
}

// Joins the groups without a separator: "ab" and "c" give "abc".
std::string PlotRecorder::Stream() const {
  std::string all;
  for (const std::string& group : memory.groups) all += group;
  return all;
}

std::vector<std::string> PlotRecorder::Groups() const { return memory.groups; }

void PlotRecorder::Clear() { memory.groups.clear(); }

}  // namespace viereck::testing_support
