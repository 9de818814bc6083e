// Decodes stored screen images (header, optional colour map, two compressed
// planes) and draws them on the console, adapting attributes to a
// monochrome display when asked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/console/console.h"
#include "screen/screen_catalogue.h"

namespace vq {

struct DecodedImage {
  int row = 1;     // stored top row
  int column = 1;  // stored left column
  int width = 0;
  int height = 0;
  std::vector<Cell> cells;  // width * height, row by row, colour map applied
};

// The largest image the work buffer holds, in cells.
inline constexpr int kMaxImageCells = 6130;

// Decodes an image; nullopt when the bytes do not form a valid image (a
// plane that ends early or yields too few values, a colour index outside
// 1..20, a size outside the screen or the work buffer). Values a plane
// yields beyond width * height are ignored.
std::optional<DecodedImage> DecodeScreenImage(std::span<const std::uint8_t> bytes);

// The monochrome form of an attribute: reverse video for a light grey
// background, light grey on black otherwise; blink and intensity kept.
constexpr std::uint8_t MonochromeAttribute(std::uint8_t a) {
  if ((a & 0x70) == 0x70) return static_cast<std::uint8_t>((a & 0xF8) | 0x70);
  return static_cast<std::uint8_t>((a | 0x07) & 0x8F);
}

// Draws a stored screen with its top-left corner at (row, column); 0 for
// either means the stored value. The print position and colours are left
// as they are. Cells that would fall outside the screen are not drawn.
void ShowScreen(Console& console, ScreenId id, int row, int column, bool monochromeMapping);

}  // namespace vq
