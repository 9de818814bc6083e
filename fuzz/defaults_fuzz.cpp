// Fuzzes the reading of CONFIGPL.TXT: any text gives seven values or an
// error, and values read back from their written form are the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vq::DefaultsParse parsed = vq::ParseDefaults(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed.error.empty() && !(vq::ParseDefaults(vq::FormatDefaults(parsed.options)).options == parsed.options)) {
    __builtin_trap();
  }
  return 0;
}
