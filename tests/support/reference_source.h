// Small reference data sets written by a test: source text in, compiled
// reference files and a working directory around them out.
#pragma once

#include <string>

#include "support/program_run.h"

namespace vq::testing {

struct SourceFiles {
  std::string classes;
  std::string names = "";
  std::string interactions = "";
  std::string dietary = "";
  std::string labvalues = "";
};

// A working directory whose reference files are compiled from `source`.
class CompiledWorkDir : public TempDir {
 public:
  explicit CompiledWorkDir(const SourceFiles& source);
};

// Prepares the first result screen and runs the engine as a test run does;
// false when it waited for a key the script lacks.
bool RunEngine(ProgramState& state);

// An interaction record of the source format with the given heading.
std::string InteractionSource(int a, int b, char significance, const std::string& heading);

}  // namespace vq::testing
