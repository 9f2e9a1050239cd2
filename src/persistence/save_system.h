#pragma once
// The legacy single-file save ("plenth.save" in the data directory), which
// older installations left behind. The game only reads it, once, and deletes
// it after its state is written to the current save files. It is read only
// when there is no current stats file: once one exists, whatever a legacy file
// still holds is older than the game in it.
#include <optional>
#include <string>

#include "persistence/game_data.h"

namespace tv {

class Engine;

namespace SaveSystem {

std::string LegacyPath(const std::string& dataDir);

// The legacy state, or nothing when there is no legacy file. A file that cannot
// be decoded counts as none and is left where it is, so a later version can
// still read it.
std::optional<GameData> LoadData(Engine& engine);

// Deletes the legacy file if it exists; false (with the reason logged) when it
// is still there.
bool DeleteSave(Engine& engine);

// Moves the legacy file out of the way as "plenth.save.old", for a start that
// finds current saves beside it: they are newer than anything it can hold.
void SetAside(Engine& engine);
bool Exists(Engine& engine);

}  // namespace SaveSystem
}  // namespace tv
