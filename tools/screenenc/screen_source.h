// Reads the readable text source of one screen image: its name, size and
// stored position, the grid of glyphs (a row equal to the one above may be
// left out) and the colour list that assigns attributes to texts, line
// drawing and blank cells.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vq::screenenc {

struct ScreenSource {
  std::string name;
  int width = 0;
  int height = 0;
  int row = 1;      // stored top row
  int column = 1;   // stored left column
  std::vector<std::uint8_t> chars;  // width * height CP437 codes, row by row
  std::vector<std::uint8_t> attrs;  // width * height attributes
  // Values the attribute plane carries beyond width * height (the 25-row
  // screens carry one: their hidden row 25 is one run of 81).
  int surplusAttributes = 0;
};

class SourceError : public std::runtime_error {
 public:
  SourceError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + message) {}
};

// Parses a source; throws SourceError naming the file and line of a problem.
ScreenSource ParseScreenSource(std::string_view text, const std::string& fileName);

// True for the CP437 codes of line drawing, shades and blocks (B0h-DFh).
constexpr bool IsLineDrawing(std::uint8_t ch) { return ch >= 0xB0 && ch <= 0xDF; }

}  // namespace vq::screenenc
