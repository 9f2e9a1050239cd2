/*
 * Turns POSIX calls and std::filesystem queries into Status, Result and plain values, so a failed
 * call reaches the caller as data and not as an exception. Reading and creating a file each open
 * their own descriptor and close it on every way out; nothing is kept between calls. Creating a
 * file flushes its contents, while flushing the directory that names it is a separate call for the
 * caller to make afterwards.
 */
#include "engine/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tv {

namespace fs = std::filesystem;

namespace {

Status lastError() {
  return Status::failure(std::strerror(errno));
}

std::string errnoText(std::string_view what, const fs::path& file) {
  return std::string(what) + " " + file.string() + ": " + std::strerror(errno);
}

}  // namespace

// Looks at the entry itself, not at what it points to, so a link to a regular file is Other and
// not File.
EntryKind PosixFileSystem::kind(const fs::path& p) const {
  std::error_code ec;
  switch (fs::symlink_status(p, ec).type()) {
    case fs::file_type::not_found: return EntryKind::Missing;
    case fs::file_type::regular: return EntryKind::File;
    case fs::file_type::directory: return EntryKind::Directory;
    default:  // a link, FIFO, device or socket, or an entry that cannot be looked at
      return EntryKind::Other;
  }
}

Result<std::string> PosixFileSystem::read(const fs::path& file, std::uintmax_t maxBytes) const {
  using R = Result<std::string>;
  // A symlink is not followed and a FIFO or device is not waited on: a save
  // is a plain file in the save folder or nothing.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved first, because building the message can change errno. ELOOP is how O_NOFOLLOW reports
    // a link as the last part of the path.
    const int e = errno;
    return R::failure("cannot read " + file.string() + ": " +
                      (e == ELOOP ? std::string("a symbolic link") : std::string(std::strerror(e))));
  }
  struct stat st {};
  // Asked of the open descriptor and not of the path, so the answer is about the very file that
  // will be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return R::failure("cannot read " + file.string() + ": not a regular file");
  }
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > maxBytes) {
    ::close(fd);
    return R::failure(file.string() + " is too large (" + std::to_string(size) + " bytes)");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  // One read may return less than asked, so each goes on from `done`. The size was fixed above:
  // bytes appended since are not read, and an early end leaves the loop for the resize to cut off
  // the unused zeros.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return R::failure("cannot read " + file.string() + ": " + std::strerror(e));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return R::success(std::move(bytes));
}

// Writes at most `chunk` bytes a call: 10 bytes with a chunk of 4 go out as 4, 4 and 2. A chunk of
// 0 offers everything at once. Empty input skips the loop and makes an empty file.
Status PosixFileSystem::create(const fs::path& file, std::string_view bytes, std::size_t chunk) {
  // Exclusive and not following a link: whatever was planted under the name
  // makes this fail rather than be written through.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Status::failure(errnoText("cannot create", file));
  const std::size_t step = chunk == 0 ? bytes.size() : chunk;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t n = std::min(step, bytes.size() - done);
    const ssize_t w = ::write(fd, bytes.data() + done, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // The text is built before close, which may set errno itself.
      Status s = Status::failure(errnoText("cannot write", file));
      ::close(fd);
      return s;
    }
    done += static_cast<std::size_t>(w);
  }
  // A successful write may only have reached the system's cache; fsync waits for the device and
  // reports errors that surface late.
  if (::fsync(fd) != 0) {
    Status s = Status::failure(errnoText("cannot flush", file));
    ::close(fd);
    return s;
  }
  if (::close(fd) != 0) return Status::failure(errnoText("cannot close", file));
  return Status::success();
}

// An existing file at `to` is replaced in one step, unlike link below, which fails when the new
// name is taken.
Status PosixFileSystem::rename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? Status::success() : lastError();
}

Status PosixFileSystem::link(const fs::path& existing, const fs::path& name) {
  return ::link(existing.c_str(), name.c_str()) == 0 ? Status::success() : lastError();
}

// A name that is already gone counts as removed, so a removal can be repeated.
Status PosixFileSystem::remove(const fs::path& p) {
  // Unlinking neither opens nor follows what it removes, and refuses a directory.
  return ::unlink(p.c_str()) == 0 || errno == ENOENT ? Status::success() : lastError();
}

Status PosixFileSystem::makeDirectories(const fs::path& dir) {
  std::error_code ec;
  // The returned bool is false for a directory that already exists, so only `ec` tells failure
  // apart.
  fs::create_directories(dir, ec);
  return ec ? Status::failure(ec.message()) : Status::success();
}

// Best effort: no failure is reported. An empty path, such as the parent of a bare file name,
// means the current directory.
void PosixFileSystem::syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives bare names, not paths. An error ends the walk, so a directory that cannot be opened gives
// an empty list.
std::vector<std::string> PosixFileSystem::list(const fs::path& dir) const {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  // Directory order is the file system's; sorted, it is the same everywhere.
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<fs::file_time_type> PosixFileSystem::modified(const fs::path& p) const {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return t;
}

}  // namespace tv
