#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "persistence/result.h"

namespace tv {

// Reads a whole file, refusing anything larger than `maxBytes` before allocating.
Result<std::string> readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

}  // namespace tv
