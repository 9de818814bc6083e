#include "screen/video.h"

namespace vq {

Video VideoSetup(Console& console) {
  Video video;
  if (console.IsMonochrome()) {
    video = Video{0, 0, true};
    console.SetCursor(false, 12, 13);
  } else {
    video = Video{1, 4, false};
    console.SetCursor(false, 6, 7);
  }
  return video;
}

}  // namespace vq
