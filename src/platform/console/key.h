// A key press as the PC keyboard reports it: character code, scan code and
// the shift state. Every console backend delivers keys in this form.
#pragma once

#include <cstdint>

namespace vq {

struct Key {
  std::uint8_t ch = 0;     // character code; 0 for extended keys (F1, arrows, ...)
  std::uint8_t scan = 0;   // PC scan code
  std::uint8_t shift = 0;  // shift-state bits (kShiftCtrl, ...)
  bool operator==(const Key&) const = default;
};

inline constexpr std::uint8_t kShiftRight = 0x01;
inline constexpr std::uint8_t kShiftLeft = 0x02;
inline constexpr std::uint8_t kShiftCtrl = 0x04;
inline constexpr std::uint8_t kShiftAlt = 0x08;
inline constexpr std::uint8_t kShiftInsert = 0x80;  // Insert lock on

// PC scan codes of the keys the program distinguishes.
namespace scan {
inline constexpr std::uint8_t kEsc = 1, kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kScrollLock = 70;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                              kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117;
}  // namespace scan

namespace keys {
// An ordinary character key (its scan code is not needed by the program).
constexpr Key Char(std::uint8_t ch) {
  Key k{ch, 0, 0};
  if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) k.shift = kShiftCtrl;
  return k;
}
constexpr Key Extended(std::uint8_t scanCode, std::uint8_t shift = 0) {
  return Key{0, scanCode, shift};
}
// F1 .. F10.
constexpr Key Function(int n) { return Extended(static_cast<std::uint8_t>(scan::kF1 + n - 1)); }
constexpr Key Ctrl(char letter) {
  return Key{static_cast<std::uint8_t>(letter & 0x1F), 0, kShiftCtrl};
}
inline constexpr Key kEnter{13, scan::kEnter, 0};
inline constexpr Key kEsc{27, scan::kEsc, 0};
inline constexpr Key kBackspace{8, scan::kBackspace, 0};
// Ctrl+Break (Ctrl with the Scroll Lock key).
inline constexpr Key kBreak{0, scan::kScrollLock, kShiftCtrl};
}  // namespace keys

// The trapped break key: Ctrl held with the key of scan code 70.
constexpr bool IsBreakKey(const Key& k) {
  return k.ch == 0 && k.scan == scan::kScrollLock && (k.shift & kShiftCtrl) != 0;
}

}  // namespace vq
