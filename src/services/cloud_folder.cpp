#include "services/cloud_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "persistence/file_bytes.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

bool plainFile(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

std::string errnoText(const std::string& what, const fs::path& file) {
  return what + " " + file.string() + ": " + std::strerror(errno);
}

void syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A temporary name no other game writing to the same folder can be using.
fs::path tempFor(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  fs::path t = file;
  t += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return t;
}

Status writeDurably(const fs::path& file, const std::string& bytes) {
  const fs::path tmp = tempFor(file);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Status::failure(errnoText("cannot create", tmp));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      Status s = Status::failure(errnoText("cannot write", tmp));
      ::close(fd);
      ::unlink(tmp.c_str());
      return s;
    }
    done += std::size_t(w);
  }
  if (::fsync(fd) != 0) {
    Status s = Status::failure(errnoText("cannot flush", tmp));
    ::close(fd);
    ::unlink(tmp.c_str());
    return s;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    Status s = Status::failure(errnoText("cannot rename into place", file));
    ::unlink(tmp.c_str());
    return s;
  }
  syncDirectory(file.parent_path());
  return Status::success();
}

fs::file_time_type modified(const fs::path& p) {
  std::error_code ec;
  return fs::last_write_time(p, ec);
}

}  // namespace

bool CloudFolder::validName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::vector<fs::path> CloudFolder::conflictsOf(const std::string& name) const {
  std::vector<fs::path> out;
  std::error_code ec;
  const std::string main = name + ".json";
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string f = it->path().filename().string();
    if (f == main || f.size() <= main.size() || f.compare(0, name.size(), name) != 0) continue;
    if (std::string_view(" .-_(").find(f[name.size()]) == std::string_view::npos) continue;
    if (f.size() < 5 || f.compare(f.size() - 5, 5, ".json") != 0) continue;
    if (plainFile(it->path())) out.push_back(it->path());
  }
  // Directory order is the file system's; a sorted list decides ties the same everywhere.
  std::sort(out.begin(), out.end());
  return out;
}

Status CloudFolder::resolve(const std::string& name, const std::string& stamp, std::vector<std::string>& notes) {
  if (!validName(name)) return Status::failure("no saved game may be called \"" + name + "\"");
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return Status::failure("cannot create " + dir_.string() + ": " + ec.message());
  const std::vector<fs::path> conflicts = conflictsOf(name);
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
  if (plainFile(main)) all.insert(all.begin(), main);
  for (const fs::path& f : all) {
    auto bytes = readWholeFile(f, kMaxBytes);
    std::optional<SavedGameRank> rank;
    if (bytes && rank_) rank = rank_(*bytes);
    if (rank) {
      readable.push_back(Candidate{f, std::move(*bytes), *rank, modified(f)});
      continue;
    }
    fs::path aside = f;
    aside += ".corrupt-" + stamp;
    fs::rename(f, aside, ec);
    notes.push_back(f.filename().string() + " is no saved game; " +
                    (ec ? "cannot move it aside: " + ec.message() : "moved to " + aside.filename().string()));
  }
  if (readable.empty()) return Status::success();
  const auto better = [](const Candidate& a, const Candidate& b) {
    if (a.rank.level != b.rank.level) return a.rank.level > b.rank.level;
    if (a.rank.savedAt != b.rank.savedAt) return a.rank.savedAt > b.rank.savedAt;
    return a.time > b.time;
  };
  const Candidate* winner = &readable.front();
  for (const Candidate& c : readable)
    if (better(c, *winner)) winner = &c;
  if (winner->file != main) {
    if (Status s = writeDurably(main, winner->content); !s) return s;
    notes.push_back("took " + winner->file.filename().string() + " (level " + std::to_string(winner->rank.level) + ")");
  }
  // Only once the winner is in place do the others go.
  for (const Candidate& c : readable) {
    if (c.file == main) continue;
    fs::remove(c.file, ec);
    if (c.file != winner->file)
      notes.push_back("dropped " + c.file.filename().string() + " (level " + std::to_string(c.rank.level) + ")");
  }
  syncDirectory(dir_);
  return Status::success();
}

Result<std::string> CloudFolder::read(const std::string& name) const {
  using R = Result<std::string>;
  if (!validName(name)) return R::failure("no saved game may be called \"" + name + "\"");
  const fs::path file = fileOf(name);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return R::success(std::string());
  if (!plainFile(file)) return R::failure(file.string() + " is not a plain file");
  return readWholeFile(file, kMaxBytes);
}

Status CloudFolder::write(const std::string& name, const std::string& bytes) {
  if (!validName(name)) return Status::failure("no saved game may be called \"" + name + "\"");
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return Status::failure("cannot create " + dir_.string() + ": " + ec.message());
  return writeDurably(fileOf(name), bytes);
}

Status CloudFolder::remove(const std::string& name) {
  if (!validName(name)) return Status::failure("no saved game may be called \"" + name + "\"");
  const fs::path file = fileOf(name);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Status::failure(errnoText("cannot delete", file));
  syncDirectory(dir_);
  return Status::success();
}

std::vector<std::string> CloudFolder::list() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".json" || !plainFile(p)) continue;
    const std::string stem = p.stem().string();
    if (validName(stem)) out.push_back(stem);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tv
