// The fixed information screens: the title screen with the version line,
// the notice, the significance ratings and the two bibliography pages.
#pragma once

#include <initializer_list>

#include "screen/screen_catalogue.h"

namespace vq {

struct ProgramState;

// The title screen with VersionText after "Update Version:".
void ShowTitleScreen(ProgramState& state);

// Shows each screen in turn and waits for any key after each.
void ShowInformationPages(ProgramState& state, std::initializer_list<ScreenId> screens);

}  // namespace vq
