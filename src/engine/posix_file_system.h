#pragma once
// The device's own file system, through the POSIX calls a desktop and a phone
// share. Holds no state: any thread may use it.
#include "engine/file_system.h"

namespace tv {

class PosixFileSystem : public FileSystem {
 public:
  EntryKind kind(const std::filesystem::path& p) const override;
  Result<std::string> read(const std::filesystem::path& file, std::uintmax_t maxBytes) const override;
  Status create(const std::filesystem::path& file, std::string_view bytes, std::size_t chunk = 0) override;
  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status link(const std::filesystem::path& existing, const std::filesystem::path& name) override;
  Status remove(const std::filesystem::path& p) override;
  Status makeDirectories(const std::filesystem::path& dir) override;
  void syncDirectory(const std::filesystem::path& dir) override;
  std::vector<std::string> list(const std::filesystem::path& dir) const override;
  std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& p) const override;
};

}  // namespace tv
