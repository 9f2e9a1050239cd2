#pragma once
// The desktop client's record of the player's achievements and best scores:
// one SQLite database file, opened once, in WAL mode, each write one
// transaction committed to disk before it returns. The schema carries its
// version (user_version) so a later game can move it forward.
//
// Not thread-safe: one thread owns an instance.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct sqlite3;

namespace tv {

struct ScoreRecord {
  std::int64_t score = 0;
  std::int64_t at = 0;  // local ticks of the report that set it
};

struct GameServicesRecords {
  std::map<std::string, std::int64_t> unlocked;  // achievement id -> local ticks of the unlock
  std::map<std::string, ScoreRecord> best;       // leaderboard id -> best score
};

class GameServicesDb {
 public:
  static constexpr int kSchemaVersion = 1;

  enum class Opened {
    Ok,
    Damaged,  // not a database of ours, or failing its check: moved aside
    Newer,    // written by a later schema: left alone
    Failed,   // could not be opened or created (folder, permissions)
  };
  struct OpenResult {
    Opened state = Opened::Failed;
    std::string detail;   // why, for the log
    std::string movedTo;  // file name the damaged database now has
  };

  GameServicesDb() = default;
  ~GameServicesDb();
  GameServicesDb(const GameServicesDb&) = delete;
  GameServicesDb& operator=(const GameServicesDb&) = delete;

  // `stamp` names a damaged file moved aside ("20261225-171500").
  OpenResult open(const std::filesystem::path& file, const std::string& stamp);
  bool isOpen() const { return db_ != nullptr; }
  void close();

  GameServicesRecords load(std::string& error);
  // True once the unlock is on disk; an achievement already unlocked keeps its first time.
  bool unlock(const std::string& id, std::int64_t at, std::string& error);
  // Keeps the better of the stored and the reported score; true once on disk.
  bool reportScore(const std::string& id, std::int64_t score, std::int64_t at, std::string& error);

 private:
  bool exec(const char* sql, std::string& error);
  bool prepareSchema(std::string& error, bool& newer);
  OpenResult setAside(const std::filesystem::path& file, const std::string& stamp, const std::string& why);

  sqlite3* db_ = nullptr;
};

}  // namespace tv
