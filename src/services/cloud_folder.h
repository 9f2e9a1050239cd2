#pragma once
// Saved games as files in a folder the player may have a sync tool share
// between machines: saved game NAME is the file NAME.json.
//
// A sync tool that sees both machines change the file keeps both and leaves
// the other under a name of its own beside it. A conflicting copy is any
// other file in the folder whose name starts with NAME, then one of
// " " "." "-" "_" "(", and ends in ".json" ("savegame (conflicted copy).json",
// "savegame.sync-conflict-20261225-101500-ABC.json", "savegame-laptop.json",
// "savegame (1).json"). Resolving picks, of the saved game and its conflicting
// copies that read as a saved game, the highest level, then the newest save;
// the winner becomes NAME.json and the others go. A copy that does not read
// as a saved game takes no part and is moved aside as
// FILE.corrupt-<date>-<time>, so it is neither lost nor met again.
//
// Writes go to a temporary file of their own (two games may share the folder),
// flushed, renamed into place and the folder flushed. Not thread-safe: one
// thread owns an instance.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_system.h"
#include "engine/result.h"

namespace tv {

// What conflict resolution compares of a saved game's content; nothing when
// the content is not a saved game.
struct SavedGameRank {
  std::int64_t level = 0;
  std::int64_t savedAt = 0;  // any clock that grows; ties go to the file's own time
};
using SavedGameRanker = std::function<std::optional<SavedGameRank>(const std::string& content)>;

class CloudFolder {
 public:
  CloudFolder(FileSystem& files, std::filesystem::path dir, SavedGameRanker rank)
      : files_(files), dir_(std::move(dir)), rank_(std::move(rank)) {}

  const std::filesystem::path& dir() const { return dir_; }
  static bool validName(const std::string& name);
  std::filesystem::path fileOf(const std::string& name) const { return dir_ / (name + ".json"); }

  // Creates the folder when missing and settles any conflict; `notes` gets a
  // line for each copy taken, dropped or set aside. `stamp` names set-aside files.
  Status resolve(const std::string& name, const std::string& stamp, std::vector<std::string>& notes);
  // The content; empty when the saved game has none or no file.
  Result<std::string> read(const std::string& name) const;
  Status write(const std::string& name, const std::string& bytes);
  Status remove(const std::string& name);
  // Saved games in the folder, by name (no conflicting copies).
  std::vector<std::string> list() const;

  // Largest saved game read: a stats document is a few kilobytes.
  static constexpr std::uintmax_t kMaxBytes = std::uintmax_t{4} << 20;

 private:
  std::vector<std::filesystem::path> conflictsOf(const std::string& name) const;
  bool plainFile(const std::filesystem::path& p) const { return files_.kind(p) == EntryKind::File; }
  Status writeDurably(const std::filesystem::path& file, const std::string& bytes);
  Status makeFolder();

  FileSystem& files_;
  std::filesystem::path dir_;
  SavedGameRanker rank_;
};

}  // namespace tv
