#include "services/game_services_db.h"

#include <sqlite3.h>

#include <system_error>

namespace tv {

namespace fs = std::filesystem;

namespace {

// Appends to the whole path without a separator and keeps the extension: "a.db" with "-wal"
// becomes "a.db-wal", the name SQLite itself uses for the log.
fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// sqlite3_open_v2 leaves a null handle only when it could not allocate one, hence the fixed text.
std::string lastError(sqlite3* db) {
  return db ? sqlite3_errmsg(db) : "out of memory";
}

// A statement that finalises itself.
struct Statement {
  sqlite3_stmt* s = nullptr;
  // A failed prepare leaves s null and the reason on the connection, so users test the object
  // first and then read lastError().
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Statement() { sqlite3_finalize(s); }
  // A copy would finalise the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

// Extended result codes keep the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff
// is 11, SQLITE_CORRUPT.
bool damagedCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

GameServicesDb::~GameServicesDb() {
  close();
}

void GameServicesDb::close() {
  // The v2 close accepts a connection that still has unfinalised statements and releases it after
  // the last one goes. open() can come here while its check statement is alive.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool GameServicesDb::exec(const char* sql, std::string& error) {
  char* msg = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    error = msg ? msg : sqlite3_errstr(rc);
    // SQLite allocates the message, so it must be released with sqlite3_free, which accepts null.
    sqlite3_free(msg);
    return false;
  }
  return true;
}

GameServicesDb::OpenResult GameServicesDb::open(const fs::path& file, const std::string& stamp) {
  close();
  OpenResult r;
  std::error_code ec;
  // The error code is not read: a folder that cannot be created shows up as a failed open just
  // below.
  if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
  // A symlink planted under the database's name is not followed.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The text belongs to the connection, so it is copied before close().
    r.detail = lastError(db_);
    close();
    if (damagedCode(rc)) return setAside(file, stamp, r.detail);
    return r;
  }
  // Waits up to two seconds for another connection's lock before a statement gives up as busy.
  sqlite3_busy_timeout(db_, 2000);
  sqlite3_extended_result_codes(db_, 1);
  std::string error;
  // The first statements are the first reads of the file: a file that is no
  // database fails here.
  auto fail = [&](const std::string& why) {
    // Read before close(), because the code lives on the connection. It decides between moving the
    // file aside and a plain Failed, the default state of OpenResult.
    const int code = sqlite3_extended_errcode(db_);
    close();
    if (damagedCode(code)) return setAside(file, stamp, why);
    OpenResult f;
    f.detail = why;
    return f;
  };
  if (!exec("PRAGMA journal_mode=WAL", error)) return fail(error);
  // FULL: a commit is on disk when it returns, through a power cut too. The
  // writes are few and happen off the game's thread.
  if (!exec("PRAGMA synchronous=FULL", error)) return fail(error);
  {
    Statement check(db_, "PRAGMA quick_check");
    if (!check) return fail(lastError(db_));
    rc = sqlite3_step(check.s);
    if (rc != SQLITE_ROW) return fail(lastError(db_));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.s, 0));
    const std::string verdict = text ? text : "";
    if (verdict != "ok") {
      close();
      return setAside(file, stamp, "failed its check: " + verdict);
    }
  }
  bool newer = false;
  if (!prepareSchema(error, newer)) {
    // A newer schema is told apart from a failure so that the file is closed but keeps its name.
    if (newer) {
      close();
      r.state = Opened::Newer;
      r.detail = error;
      return r;
    }
    return fail(error);
  }
  r.state = Opened::Ok;
  return r;
}

bool GameServicesDb::prepareSchema(std::string& error, bool& newer) {
  int version = 0;
  {
    Statement v(db_, "PRAGMA user_version");
    if (!v || sqlite3_step(v.s) != SQLITE_ROW) {
      error = lastError(db_);
      return false;
    }
    version = sqlite3_column_int(v.s, 0);
  }
  if (version > kSchemaVersion) {
    newer = true;
    error =
        "schema version " + std::to_string(version) + " is newer than this game's " + std::to_string(kSchemaVersion);
    return false;
  }
  // A new database file reports user_version 0. Tables and version commit together, so an
  // interrupted creation still reads 0 and is repeated at the next open. The 1 inside the SQL is
  // written by hand and must change along with kSchemaVersion.
  if (version == 0) {
    const char* create =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY NOT NULL, unlocked_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS scores(id TEXT PRIMARY KEY NOT NULL, score INTEGER NOT NULL,"
        " reported_at INTEGER NOT NULL);"
        "PRAGMA user_version=1;"
        "COMMIT;";
    if (!exec(create, error)) {
      std::string ignored;
      // Ends the transaction a failed step may have left open. Its own error goes elsewhere so
      // that the first cause survives.
      exec("ROLLBACK", ignored);
      return false;
    }
  }
  // A version-1 file whose tables are not what they should be is damaged too.
  Statement a(db_, "SELECT id, unlocked_at FROM achievements LIMIT 1");
  Statement s(db_, "SELECT id, score, reported_at FROM scores LIMIT 1");
  // Preparing is enough for this test, since SQLite resolves table and column names then; neither
  // statement is stepped.
  if (!a || !s) {
    error = lastError(db_);
    return false;
  }
  return true;
}

// Callers close the connection first. Returns Damaged once the file is renamed.
GameServicesDb::OpenResult GameServicesDb::setAside(const fs::path& file, const std::string& stamp,
                                                    const std::string& why) {
  OpenResult r;
  r.state = Opened::Damaged;
  r.detail = why;
  // With file "a.db" and stamp "S" the target is "a.db.corrupt-S"; if that exists,
  // "a.db.corrupt-S-2" is tried, then "-3" and so on.
  fs::path target = withSuffix(file, ".corrupt-" + stamp);
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) && n < 1000; ++n)
    target = withSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
  fs::rename(file, target, ec);
  if (ec) {
    // The file still sits under its own name, so this is Failed rather than Damaged, and the
    // detail carries both reasons.
    r.state = Opened::Failed;
    r.detail = why + "; cannot move it aside: " + ec.message();
    return r;
  }
  // Its log travels with it, under the name SQLite would look for; the shared
  // memory file is rebuilt from them.
  fs::rename(withSuffix(file, "-wal"), withSuffix(target, "-wal"), ec);
  fs::remove(withSuffix(file, "-shm"), ec);
  r.movedTo = target.filename().string();
  return r;
}

GameServicesRecords GameServicesDb::load(std::string& error) {
  GameServicesRecords out;
  if (!db_) {
    error = "not open";
    return out;
  }
  Statement a(db_, "SELECT id, unlocked_at FROM achievements");
  while (a && sqlite3_step(a.s) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(a.s, 0));
    // The column's text is valid only until the next step; the map key takes a copy. A null must
    // not reach std::string.
    if (id) out.unlocked[id] = sqlite3_column_int64(a.s, 1);
  }
  Statement s(db_, "SELECT id, score, reported_at FROM scores");
  while (s && sqlite3_step(s.s) == SQLITE_ROW) {
    const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(s.s, 0));
    if (id) out.best[id] = ScoreRecord{sqlite3_column_int64(s.s, 1), sqlite3_column_int64(s.s, 2)};
  }
  // Rows read from a table that could be prepared are still returned beside the error.
  if (!a || !s) error = lastError(db_);
  return out;
}

bool GameServicesDb::unlock(const std::string& id, std::int64_t at, std::string& error) {
  if (!db_) {
    error = "not open";
    return false;
  }
  // One statement is one transaction: committed (and synced) when step returns.
  Statement st(db_, "INSERT OR IGNORE INTO achievements(id, unlocked_at) VALUES(?1, ?2)");
  if (!st) {
    error = lastError(db_);
    return false;
  }
  sqlite3_bind_text(st.s, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st.s, 2, at);
  // An ignored duplicate also ends in SQLITE_DONE, so unlocking at 100 and again at 200 returns
  // true both times and keeps 100.
  if (sqlite3_step(st.s) != SQLITE_DONE) {
    error = lastError(db_);
    return false;
  }
  return true;
}

// One upsert does the comparison inside SQLite, with excluded standing for the offered row. With
// 500 stored, a report of 400 or 500 changes nothing, not even the time, and still returns true;
// 600 replaces both score and time.
bool GameServicesDb::reportScore(const std::string& id, std::int64_t score, std::int64_t at, std::string& error) {
  if (!db_) {
    error = "not open";
    return false;
  }
  Statement st(db_,
               "INSERT INTO scores(id, score, reported_at) VALUES(?1, ?2, ?3) "
               "ON CONFLICT(id) DO UPDATE SET score = excluded.score, reported_at = excluded.reported_at "
               "WHERE excluded.score > scores.score");
  if (!st) {
    error = lastError(db_);
    return false;
  }
  sqlite3_bind_text(st.s, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st.s, 2, score);
  sqlite3_bind_int64(st.s, 3, at);
  if (sqlite3_step(st.s) != SQLITE_DONE) {
    error = lastError(db_);
    return false;
  }
  return true;
}

}  // namespace tv
