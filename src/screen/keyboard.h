// Key conventions shared by every activity: function keys deliver one-
// character codes, the break key is trapped, and keys are read one at a time.
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "screen/video.h"

namespace vq {

// The codes that F1..F10 deliver; typing the matching Ctrl+letter gives the same code.
inline constexpr std::uint8_t kFunctionKeyCodes[10] = {18, 19, 5, 16, 6, 17, 15, 24, 25, 20};

constexpr std::uint8_t FunctionKeyCode(int n) { return kFunctionKeyCodes[n - 1]; }

inline constexpr std::uint8_t kCodeEnter = 13;
inline constexpr std::uint8_t kCodeEsc = 27;
inline constexpr std::uint8_t kCodeBackspace = 8;

// What an activity reads: the character code (F1..F10 already turned into
// their codes) and, for other extended keys, code 0 with the scan code.
struct KeyPress {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool IsFunction(int n) const { return code == FunctionKeyCode(n); }
  // The code in upper case (letters only).
  std::uint8_t Upper() const {
    return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 32) : code;
  }
};

KeyPress TranslateKey(const Key& key);

// Waits for a key. The break key never reaches the caller: it runs the
// break trap (the message line is cleared) and the wait goes on.
KeyPress WaitKey(Console& console, const Video& video);

// Takes a waiting key without waiting; the break key is trapped the same way.
bool PollKeyPress(Console& console, const Video& video, KeyPress& press);

}  // namespace vq
