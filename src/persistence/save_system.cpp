#include "persistence/save_system.h"

#include <filesystem>
#include <system_error>

#include "engine/engine.h"
#include "persistence/legacy_save.h"

namespace tv::SaveSystem {

std::string LegacyPath(const std::string& dataDir) {
  return dataDir + "/plenth.save";
}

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

bool DeleteSave(Engine& engine) {
  const std::string path = LegacyPath(engine.platform().dataDir());
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) engine.log().error("cannot delete {}: {}", path, ec.message());
  return !ec;
}

bool Exists(Engine& engine) {
  std::error_code ec;
  const std::string path = LegacyPath(engine.platform().dataDir());
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

void SetAside(Engine& engine) {
  const std::string path = LegacyPath(engine.platform().dataDir());
  const std::string old = path + ".old";
  std::error_code ec;
  std::filesystem::rename(path, old, ec);
  if (ec) {
    engine.log().error("{} lies beside the current saves and cannot be moved aside ({}); it is not read", path,
                       ec.message());
  } else {
    engine.log().warning("{} lies beside the current saves, which are newer; moved to {} and not read", path, old);
  }
}

}  // namespace tv::SaveSystem
