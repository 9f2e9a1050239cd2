#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/file_system.h"
#include "engine/result.h"
#include "persistence/game_data.h"

namespace tv {

// The legacy single-file save: one serialised object stream whose root object is a
// `GameData`. A stream that is damaged, or whose root is anything else, is refused
// with the reason; the caller treats it like no legacy save.
Result<GameData> decodeLegacySave(std::string_view bytes);
Result<GameData> readLegacySave(const FileSystem& files, const std::filesystem::path& file);

// Largest legacy file read; the real ones are a few kilobytes.
inline constexpr std::uintmax_t kMaxLegacySaveBytes = std::uintmax_t{32} << 20;

}  // namespace tv
