/*
 * Stores saved games as NAME.json files in one folder and settles the conflicting copies a sync
 * tool leaves there. Reading, writing and removing deal with NAME.json alone, so resolve has to
 * run first for a better copy to be seen. Content reaches NAME.json only through writeDurably, and
 * failures come back as Status or Result values.
 */
#include "services/cloud_folder.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace tv {

namespace fs = std::filesystem;

namespace {

// A temporary name no other game writing to the same folder can be using.
fs::path tempFor(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  fs::path t = file;
  // The process id tells running games on one machine apart, the counter the calls within one
  // process. The name no longer ends in .json, so list and conflictsOf pass over a temporary file
  // left behind.
  t += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return t;
}

}  // namespace

Status CloudFolder::writeDurably(const fs::path& file, const std::string& bytes) {
  return files_.writeThrough(tempFor(file), file, bytes);
}

Status CloudFolder::makeFolder() {
  if (Status s = files_.makeDirectories(dir_); !s)
    return Status::failure("cannot create " + dir_.string() + ": " + s.error());
  return Status::success();
}

// The allowed characters leave out path separators and dots, so a name cannot lead out of the
// folder.
bool CloudFolder::validName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::vector<fs::path> CloudFolder::conflictsOf(const std::string& name) const {
  std::vector<fs::path> out;
  const std::string main = name + ".json";
  // The names come sorted, so ties are decided the same everywhere.
  for (const std::string& f : files_.list(dir_)) {
    if (f == main || f.size() <= main.size() || f.compare(0, name.size(), name) != 0) continue;
    // The character after the name decides: savegame-laptop.json is a copy of savegame,
    // savegame2.json is a game of its own. The length test above makes sure that character exists.
    if (std::string_view(" .-_(").find(f[name.size()]) == std::string_view::npos) continue;
    if (f.size() < 5 || f.compare(f.size() - 5, 5, ".json") != 0) continue;
    if (plainFile(dir_ / f)) out.push_back(dir_ / f);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Status CloudFolder::resolve(const std::string& name, const std::string& stamp, std::vector<std::string>& notes) {
  if (!validName(name)) return Status::failure("no saved game may be called \"" + name + "\"");
  if (Status s = makeFolder(); !s) return s;
  const std::vector<fs::path> conflicts = conflictsOf(name);
  // Without copies nothing is read, so a damaged NAME.json on its own stays where it is.
  if (conflicts.empty()) return Status::success();

  struct Candidate {
    fs::path file;
    std::string content;
    SavedGameRank rank;
    fs::file_time_type time;
  };
  std::vector<Candidate> readable;
  std::vector<fs::path> all = conflicts;
  const fs::path main = fileOf(name);
  // Being first in the list, a readable NAME.json starts as the winner and keeps its place on a
  // full tie, since better is strict.
  if (plainFile(main)) all.insert(all.begin(), main);
  for (const fs::path& f : all) {
    auto bytes = files_.read(f, kMaxBytes);
    std::optional<SavedGameRank> rank;
    // A failed read leaves rank empty, so the file is set aside like content the ranker turns
    // down.
    if (bytes && rank_) rank = rank_(*bytes);
    if (rank) {
      readable.push_back(Candidate{f, std::move(*bytes), *rank, files_.modified(f).value_or(fs::file_time_type{})});
      continue;
    }
    fs::path aside = f;
    aside += ".corrupt-" + stamp;
    const Status moved = files_.rename(f, aside);
    notes.push_back(f.filename().string() + " is no saved game; " +
                    (!moved ? "cannot move it aside: " + moved.error() : "moved to " + aside.filename().string()));
  }
  // NAME.json may have been set aside too; read then returns an empty string.
  if (readable.empty()) return Status::success();
  // Level comes before time: level 12 saved at 100 beats level 11 saved at 900.
  const auto better = [](const Candidate& a, const Candidate& b) {
    if (a.rank.level != b.rank.level) return a.rank.level > b.rank.level;
    if (a.rank.savedAt != b.rank.savedAt) return a.rank.savedAt > b.rank.savedAt;
    return a.time > b.time;
  };
  const Candidate* winner = &readable.front();
  for (const Candidate& c : readable)
    if (better(c, *winner)) winner = &c;
  if (winner->file != main) {
    // A failure here returns before any removal, so the readable copies are all still there.
    if (Status s = writeDurably(main, winner->content); !s) return s;
    notes.push_back("took " + winner->file.filename().string() + " (level " + std::to_string(winner->rank.level) + ")");
  }
  // Only once the winner is in place do the others go.
  for (const Candidate& c : readable) {
    if (c.file == main) continue;
    files_.remove(c.file);
    if (c.file != winner->file)
      notes.push_back("dropped " + c.file.filename().string() + " (level " + std::to_string(c.rank.level) + ")");
  }
  files_.syncDirectory(dir_);
  return Status::success();
}

// An absent file and an empty one both give success with an empty string; failure means a bad
// name, something other than a plain file, or a failed read.
Result<std::string> CloudFolder::read(const std::string& name) const {
  using R = Result<std::string>;
  if (!validName(name)) return R::failure("no saved game may be called \"" + name + "\"");
  const fs::path file = fileOf(name);
  const EntryKind kind = files_.kind(file);
  if (kind == EntryKind::Missing) return R::success(std::string());
  if (kind != EntryKind::File) return R::failure(file.string() + " is not a plain file");
  return files_.read(file, kMaxBytes);
}

Status CloudFolder::write(const std::string& name, const std::string& bytes) {
  if (!validName(name)) return Status::failure("no saved game may be called \"" + name + "\"");
  if (Status s = makeFolder(); !s) return s;
  return writeDurably(fileOf(name), bytes);
}

Status CloudFolder::remove(const std::string& name) {
  if (!validName(name)) return Status::failure("no saved game may be called \"" + name + "\"");
  const fs::path file = fileOf(name);
  if (Status s = files_.remove(file); !s) return Status::failure("cannot delete " + file.string() + ": " + s.error());
  files_.syncDirectory(dir_);
  return Status::success();
}

std::vector<std::string> CloudFolder::list() const {
  std::vector<std::string> out;
  for (const std::string& f : files_.list(dir_)) {
    const fs::path p = dir_ / f;
    if (p.extension() != ".json" || !plainFile(p)) continue;
    const std::string stem = p.stem().string();
    // Stems with a space, dot, hyphen or bracket are not valid names, which keeps out copies such
    // as savegame (1).json.
    if (validName(stem)) out.push_back(stem);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tv
