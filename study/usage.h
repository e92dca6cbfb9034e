// The two options a user may give: --help and --version. Everything else on the
// command line is ignored, so the classroom run starts as it always did.
#pragma once

namespace viereck::study {

// What this build plots, for the usage text.
struct BuildPlotting {
  bool PlotterOn;
  int PlotChannel;  // 0 COM1, 1 Lpt1, 2 a file name asked for
};

// When an argument is "--help" or "--version" (the first such one counts), writes the
// usage or the version of `program` (the name it is installed as) to standard output and
// gives the exit code: 0, or 101 when the text could not be written. Otherwise gives -1
// and the run goes on.
int AnswerOptions(int argc, const char* const* argv, const char* program, BuildPlotting plotting);

}  // namespace viereck::study
