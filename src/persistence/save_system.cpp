/*
 * Finds, reads and clears away the legacy save file in the data directory. Each call works out the
 * path afresh and keeps no state. LoadData changes nothing on disk, so removing the file after its
 * record is taken over needs a separate DeleteSave.
 */
#include "persistence/save_system.h"

#include "engine/engine.h"
#include "persistence/legacy_save.h"

namespace tv::SaveSystem {

std::string LegacyPath(const std::string& dataDir) {
  return dataDir + "/plenth.save";
}

std::optional<GameData> LoadData(Engine& engine) {
  Log& log = engine.log();
  const FileSystem& files = engine.platform().files();
  const std::string path = LegacyPath(engine.platform().dataDir());
  // Only a plain file is opened, so a folder under this name counts as no save.
  if (files.kind(path) != EntryKind::File) {
    log.info("Savegame inesistente in {}", path);
    return std::nullopt;
  }
  log.info("Salvataggio in:{}", path);
  auto data = readLegacySave(files, path);
  if (!data) {
    log.warning("{} cannot be read ({}); left in place, loading the current saves", path, data.error());
    return std::nullopt;
  }
  return std::move(*data);
}

bool DeleteSave(Engine& engine) {
  const std::string path = LegacyPath(engine.platform().dataDir());
  const Status removed = engine.platform().files().remove(path);
  if (!removed) engine.log().error("cannot delete {}: {}", path, removed.error());
  return removed.ok();
}

// Broader than the test in LoadData: whatever lies under the name counts, so true here does not
// promise that LoadData returns a record.
bool Exists(Engine& engine) {
  const std::string path = LegacyPath(engine.platform().dataDir());
  return engine.platform().files().kind(path) != EntryKind::Missing;
}

// Returns nothing: a failed move is only logged.
void SetAside(Engine& engine) {
  const std::string path = LegacyPath(engine.platform().dataDir());
  const std::string old = path + ".old";
  if (const Status moved = engine.platform().files().rename(path, old); !moved) {
    engine.log().error("{} lies beside the current saves and cannot be moved aside ({}); it is not read", path,
                       moved.error());
  } else {
    engine.log().warning("{} lies beside the current saves, which are newer; moved to {} and not read", path, old);
  }
}

}  // namespace tv::SaveSystem
