#include "shell/startup.h"

#include <cstdio>
#include <fstream>

#include "config/defaults.h"
#include "config/information_screens.h"
#include "platform/fault.h"
#include "screen/services.h"
#include "store/record_store_call.h"

namespace vq {
std::string ReadVersionText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ProgramFault{kErrorFileNotFound, kAtVersionFile, std::string(kVersionFileName) + " is missing or cannot be opened."};
  std::string line;
  if (!std::getline(in, line)) {
    throw ProgramFault{kErrorInputPastEnd, kAtVersionFile, std::string(kVersionFileName) + " holds no version line."};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string FormatToday(const DateTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", now.month % 100, now.day % 100, now.year % 100);
  return text;
}

Activity StartUp(ProgramState& state) {
  Console& console = state.console;
  state.video = VideoSetup(console);
  state.VersionText = ReadVersionText(state.Path(kVersionFileName));
  ShowTitleScreen(state);
  state.testOptions = LoadDefaults(state.directory);
  state.classList = LoadClassList(state.Path("VQCLASS.TXT"));
  state.referenceFiles.OpenAll(state.directory);
  const RecordStore store{state.records, console, state.video};
  for (KeyedFile& file : state.keyedFiles) OpenKeyedFile(store, file);
  WaitSeconds(console, 2);
  ShowInformationPages(state, {ScreenId::kScreenNotice});
  state.TodayText = FormatToday(console.clock().Now());
  return Activity::kMainMenu;
}

}  // namespace vq
