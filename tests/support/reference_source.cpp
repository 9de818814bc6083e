#include "support/reference_source.h"

#include <gtest/gtest.h>

#include "engine/interaction_tests.h"
#include "engine/result_screens.h"
#include "vqtool/reference_compiler.h"
#include "vqtool/work_directory.h"

namespace vq::testing {

CompiledWorkDir::CompiledWorkDir(const SourceFiles& source) {
  const TempDir src;
  src.Write("classes.txt", source.classes);
  src.Write("names.txt", source.names);
  src.Write("interactions.txt", source.interactions);
  src.Write("dietary.txt", source.dietary);
  src.Write("labvalues.txt", source.labvalues);
  const tool::CompileResult result = tool::BuildReference(src.path(), path());
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(tool::PrepareWorkDirectory(path(), path()).errors, std::vector<std::string>{});
}

bool RunEngine(ProgramState& state) {
  try {
    PrepareFirstResultScreen(state);
    RunInteractionTests(state);
    return true;
  } catch (const ScriptExhausted&) {
    return false;
  }
}

std::string InteractionSource(int a, int b, char significance, const std::string& heading) {
  return "== " + std::to_string(a) + "-" + std::to_string(b) + " " + significance + "\n" + heading +
         "\nThe first text line of this record explains the effect and its mechanism.\n"
         "RECO Follow the recommendation given here.\n"
         "ref Bibliography 1, 3.\n";
}

}  // namespace vq::testing
