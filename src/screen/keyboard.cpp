#include "screen/keyboard.h"

#include "screen/services.h"

namespace vq {

KeyPress TranslateKey(const Key& key) {
  if (key.ch == 0 && key.scan >= scan::kF1 && key.scan < scan::kF1 + 10) {
    return KeyPress{FunctionKeyCode(key.scan - scan::kF1 + 1), 0};
  }
  return KeyPress{key.ch, key.ch == 0 ? key.scan : std::uint8_t{0}};
}

KeyPress WaitKey(Console& console, const Video& video) {
  for (;;) {
    const Key key = console.ReadKey();
    if (!IsBreakKey(key)) return TranslateKey(key);
    BreakTrap(console, video);
  }
}

bool PollKeyPress(Console& console, const Video& video, KeyPress& press) {
  Key key;
  while (console.PollKey(key)) {
    if (!IsBreakKey(key)) {
      press = TranslateKey(key);
      return true;
    }
    BreakTrap(console, video);
  }
  return false;
}

}  // namespace vq
