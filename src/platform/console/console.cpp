#include "platform/console/console.h"

#include <algorithm>
#include <cstdio>

#include "platform/console/cp437.h"

namespace vq {

Key Console::WithInsertLock(Key key) {
  if (key.ch == 0 && key.scan == scan::kIns) insertLock_ = !insertLock_;
  key.shift = static_cast<std::uint8_t>((key.shift & ~kShiftInsert) | (insertLock_ ? kShiftInsert : 0));
  return key;
}

Key Console::ReadKey() {
  Flush();
  return WithInsertLock(WaitForKey());
}

bool Console::PollKey(Key& key) {
  Flush();
  if (!TakeKey(key)) return false;
  key = WithInsertLock(key);
  return true;
}

void Console::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void Console::NewLine() {
  col_ = 1;
  if (row_ == kRows) return;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  cells_.ScrollUp(1, kRows - 1, Cell{' ', attr_});
  changed_ = true;
}

void Console::PutChar(std::uint8_t ch) {
  if (col_ > kCols) NewLine();
  cells_.At(row_, col_) = Cell{ch, attr_};
  changed_ = true;
  ++col_;
}

void Console::Print(std::string_view text) {
  if (text.empty()) return;
  const int room = kCols - col_ + 1;
  if (col_ > 1 && static_cast<int>(text.size()) > room) NewLine();
  for (const char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void Console::PrintLine(std::string_view text) {
  Print(text);
  NewLine();
}

void Console::PrintNumber(long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%ld ", value < 0 ? "-" : " ",
                value < 0 ? -value : value);
  Print(buffer);
}

void Console::ClearScreen() {
  cells_.Fill(Cell{' ', attr_});
  changed_ = true;
  row_ = 1;
  col_ = 1;
}

void Console::SetCursor(bool visible, int startLine, int endLine) {
  cursorVisible_ = visible;
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
}

void ScreenCells::ScrollUp(int first, int last, Cell blank) {
  for (int row = first; row < last; ++row) {
    for (int col = 1; col <= kCols; ++col) At(row, col) = At(row + 1, col);
  }
  for (int col = 1; col <= kCols; ++col) At(last, col) = blank;
}

std::string ScreenCells::Row(int row) const {
  std::string out;
  for (int col = 1; col <= kCols; ++col) cp437::AppendUtf8(out, cp437::ToUnicode(At(row, col).ch));
  return out;
}

std::string ScreenCells::RowAttributes(int row) const {
  std::string out;
  char hex[3];
  for (int col = 1; col <= kCols; ++col) {
    std::snprintf(hex, sizeof hex, "%02X", At(row, col).attr);
    out += hex;
  }
  return out;
}

std::string ScreenCells::Dump() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) out += Row(row) + "\n";
  return out;
}

}  // namespace vq
