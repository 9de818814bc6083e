// Turns the bytes a terminal sends for key presses (UTF-8 text, control
// characters and the escape sequences of xterm, VT220, the Linux console,
// rxvt, screen and tmux) into PC keys. Pure: the terminal backend feeds it
// bytes and tells it when no more came within the Esc timeout.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console/key.h"

namespace vq {

class KeyDecoder {
 public:
  // Feeds input; every key that completes is queued.
  void Feed(std::uint8_t byte);
  void Feed(std::string_view bytes);
  // True while the input ends inside a sequence that more bytes may complete
  // (a lone Esc among them); the caller then waits briefly and calls TimeOut.
  bool Incomplete() const { return !pending_.empty(); }
  // No more input came in time: a lone Esc is the Esc key; any other
  // incomplete sequence is dropped.
  void TimeOut();
  // Takes the oldest decoded key.
  bool Take(Key& key);

 private:
  // Decodes what it can from the front of pending_.
  void Drain();

  std::string pending_;
  std::deque<Key> keys_;
};

}  // namespace vq
