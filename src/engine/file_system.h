#pragma once
// What the game asks of the device's storage: whole plain files read, created
// and flushed, renamed, linked, removed and listed. Everything the game keeps
// between runs goes through one of these, handed down from the platform, so
// that a test can stand a disk that fails on cue in its place.
//
// Operations of one system call fail with the system's reason alone ("No space
// left on device"), for the caller to say what it was doing; `read` and
// `create`, which take several calls, fail with a whole line that names the
// call and the file. Nothing is thrown.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tv {

// What lies under a name: the entry itself, so a symbolic link is Other
// whatever it points at, and so are FIFOs, devices and sockets.
enum class EntryKind { Missing, File, Directory, Other };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual EntryKind kind(const std::filesystem::path& p) const = 0;

  // The whole content of a plain file. A symbolic link is not followed and a
  // FIFO or device is not waited on; a file larger than `maxBytes` is refused
  // before anything is allocated for it.
  virtual Result<std::string> read(const std::filesystem::path& file, std::uintmax_t maxBytes) const = 0;

  // Makes a new file (refused when the name is taken, a link included) with
  // `bytes`, handed to the system `chunk` bytes a call (0: in one call), and
  // flushes it to the disk. A failure may leave part of the file behind: the
  // caller removes it.
  virtual Status create(const std::filesystem::path& file, std::string_view bytes, std::size_t chunk = 0) = 0;

  // Puts `from` in the place of `to` in one step.
  virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // A second name for the same file; refused where the system keeps none.
  virtual Status link(const std::filesystem::path& existing, const std::filesystem::path& name) = 0;
  // Removes one name, never a directory; a name already gone counts as removed.
  virtual Status remove(const std::filesystem::path& p) = 0;
  // The directory and any missing parents; one already there is fine.
  virtual Status makeDirectories(const std::filesystem::path& dir) = 0;
  // Makes the renames and removals in the directory survive a power cut.
  virtual void syncDirectory(const std::filesystem::path& dir) = 0;

  // The names in the directory, sorted; none when it cannot be listed.
  virtual std::vector<std::string> list(const std::filesystem::path& dir) const = 0;
  // When the entry's content last changed; nothing when it cannot be told.
  virtual std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& p) const = 0;

  // Writes `bytes` as the whole content of `file` the safe way: into a fresh
  // FILE.tmp (whatever lay there removed unopened), flushed, then renamed into
  // place, the folder made first. A failure leaves the old content as it was.
  Status replace(const std::filesystem::path& file, std::string_view bytes, std::size_t chunk = 0);
  // The second half of that: `bytes` into the new file `tmp`, flushed, renamed
  // onto `file` and the folder synced; `tmp` is removed on any failure. For a
  // caller that picks its own temporary name, such as a folder other games
  // write to at the same time.
  Status writeThrough(const std::filesystem::path& tmp, const std::filesystem::path& file, std::string_view bytes,
                      std::size_t chunk = 0);
};

}  // namespace tv
