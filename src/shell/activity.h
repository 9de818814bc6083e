// The activities the dispatcher runs. Each returns the activity that comes
// next, so the program never nests one menu inside another.
#pragma once

namespace vq {

enum class Activity {
  kStartUp,
  kMainMenu,
  kExitProgram,
  kExit,
};

}  // namespace vq
