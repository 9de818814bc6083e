// Start-up: video set-up, version text and title screen, defaults, class
// list, reference files, the six keyed files, the notice screen and the date.
#pragma once

#include <string>

#include "shell/activity.h"
#include "shell/program_state.h"

namespace vq {

inline constexpr const char* kVersionFileName = "VQVER.TXT";

// The first line of VQVER.TXT; raises a ProgramFault when there is none.
std::string ReadVersionText(const std::filesystem::path& path);

// The date as mm/dd/yy.
std::string FormatToday(const DateTime& now);

Activity StartUp(ProgramState& state);

}  // namespace vq
