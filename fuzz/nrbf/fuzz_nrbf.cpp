// Feeds arbitrary bytes to the legacy save reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "persistence/legacy_save.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tv::decodeLegacySave(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
