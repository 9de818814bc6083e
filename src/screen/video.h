// Colour or monochrome: the shared background colours and the attribute
// mapping, chosen once at start-up from what the display can show.
#pragma once

#include "platform/console/console.h"

namespace vq {

struct Video {
  int NormalBackground = 1;  // ordinary text and entry fields
  int PromptBackground = 4;  // prompts, questions, warnings
  bool MonochromeMapping = false;
  bool IsColour() const { return !MonochromeMapping; }
};

// Chooses colour or monochrome values and hides the text cursor with the
// shape that suits the display.
Video VideoSetup(Console& console);

}  // namespace vq
