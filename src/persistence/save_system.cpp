#include "persistence/save_system.h"

#include <filesystem>
#include <system_error>

#include "engine/engine.h"
#include "persistence/legacy_save.h"

namespace tv::SaveSystem {

std::string LegacyPath(const std::string& dataDir) { return dataDir + "/plenth.save"; }

std::optional<GameData> LoadData(Engine& engine) {
  Log& log = engine.log();
  const std::string path = LegacyPath(engine.platform().dataDir());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    log.info("Savegame inesistente in {}", path);
    return std::nullopt;
  }
  log.info("Salvataggio in:{}", path);
  auto data = readLegacySave(path);
  if (!data) {
    log.warning("{} cannot be read ({}); left in place, loading the current saves", path, data.error());
    return std::nullopt;
  }
  return std::move(*data);
}

void DeleteSave(Engine& engine) {
  const std::string path = LegacyPath(engine.platform().dataDir());
  std::error_code ec;
  if (std::filesystem::remove(path, ec); ec) engine.log().error("cannot delete {}: {}", path, ec.message());
}

}  // namespace tv::SaveSystem
