/*
 * Builds whole-file replacement on the class's own virtual operations, so each implementation gets
 * the same order of steps: folder, stale temporary, create, rename, folder sync.
 */
#include "engine/file_system.h"

namespace tv {

namespace fs = std::filesystem;

Status FileSystem::replace(const fs::path& file, std::string_view bytes, std::size_t chunk) {
  const fs::path dir = file.parent_path();
  if (!dir.empty()) {
    if (Status s = makeDirectories(dir); !s) return Status::failure("cannot create " + dir.string() + ": " + s.error());
  }
  fs::path tmp = file;
  // Added to the whole name, so save.dat goes through save.dat.tmp in the same folder, where the
  // rename need not cross file systems.
  tmp += ".tmp";
  if (Status s = remove(tmp); !s) return Status::failure("cannot clear " + tmp.string() + ": " + s.error());
  return writeThrough(tmp, file, bytes, chunk);
}

Status FileSystem::writeThrough(const fs::path& tmp, const fs::path& file, std::string_view bytes,
                                std::size_t chunk) {
  if (Status s = create(tmp, bytes, chunk); !s) {
    remove(tmp);
    return s;
  }
  if (Status s = rename(tmp, file); !s) {
    remove(tmp);
    return Status::failure("cannot rename into place " + file.string() + ": " + s.error());
  }
  syncDirectory(file.parent_path());
  return Status::success();
}

}  // namespace tv
