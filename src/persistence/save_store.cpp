#include "persistence/save_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "persistence/save_seal.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
  fs::path p = file;
  p += std::string(suffix);
  return p;
}

fs::path backupOf(const fs::path& file) {
  return withSuffix(file, ".bak");
}
fs::path tempOf(const fs::path& file) {
  return withSuffix(file, ".tmp");
}

std::string errnoText(std::string_view what, const fs::path& file) {
  return std::string(what) + " " + file.string() + ": " + std::strerror(errno);
}

// The entry itself: a symlink to a plain file is not one.
bool isRegularFile(const fs::path& file) {
  std::error_code ec;
  return fs::symlink_status(file, ec).type() == fs::file_type::regular;
}

// Clears the way for a fresh temporary file. Unlinking neither opens nor
// follows what it removes, so whatever was planted there is harmless.
bool clearTemp(const fs::path& tmp) {
  std::error_code ec;
  if (fs::symlink_status(tmp, ec).type() == fs::file_type::directory) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(tmp.c_str()) == 0 || errno == ENOENT;
}

// Unlinks, treating "already gone" as done.
bool unlinkIfThere(const fs::path& file) {
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

// Makes a rename or unlink in the directory itself survive a power cut.
void syncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

Status writeDurably(const fs::path& file, std::string_view bytes, std::size_t chunk) {
  if (!clearTemp(file)) return Status::failure(errnoText("cannot clear", file));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Status::failure(errnoText("cannot create", file));
  const std::size_t step = chunk == 0 ? bytes.size() : chunk;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t n = std::min(step, bytes.size() - done);
    const ssize_t w = ::write(fd, bytes.data() + done, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      Status s = Status::failure(errnoText("cannot write", file));
      ::close(fd);
      return s;
    }
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) {
    Status s = Status::failure(errnoText("cannot flush", file));
    ::close(fd);
    return s;
  }
  if (::close(fd) != 0) return Status::failure(errnoText("cannot close", file));
  return Status::success();
}

}  // namespace

SaveStore::SaveStore(fs::path root) : root_(std::move(root)) {}

fs::path SaveStore::resolve(std::string_view path) const {
  return root_ / fs::path(path);
}

void SaveStore::note(const std::string& line) const {
  if (log_) log_(line);
}

bool SaveStore::exists(std::string_view path) const {
  const fs::path file = resolve(path);
  return isRegularFile(file) || isRegularFile(backupOf(file));
}

SaveStore::Loaded SaveStore::load(const fs::path& file, const SaveSettings& settings, bool parseAsDocument) const {
  Loaded out;
  auto tryCopy = [&](const fs::path& copy) -> std::string {
    auto bytes = readWholeFile(copy, kMaxFileBytes);
    if (!bytes) return bytes.error();
    if (parseAsDocument) {
      auto doc = decodeDocument(*bytes, settings);
      if (!doc) return doc.error();
      out.document = std::move(*doc);
    } else {
      auto plain = decryptSave(*bytes, settings.password);
      if (!plain) return plain.error();
      std::string content;
      if (checkSeal(*plain, settings.password, &content) == SealState::Broken)
        return "the integrity tag does not match";
      out.content = std::move(content);
    }
    out.found = true;
    return {};
  };

  std::string mainError;
  if (isRegularFile(file)) {
    mainError = tryCopy(file);
    out.main = mainError.empty() ? MainState::Readable : MainState::Unreadable;
    if (out.found) return out;
  }
  const fs::path backup = backupOf(file);
  if (isRegularFile(backup)) {
    std::string backupError = tryCopy(backup);
    if (out.found) {
      note((out.main == MainState::Missing ? file.string() + " is missing"
                                           : file.string() + " is unreadable (" + mainError + ")") +
           "; read its backup instead");
      return out;
    }
    out.error =
        mainError.empty() ? "backup " + backup.string() + ": " + backupError : mainError + "; backup: " + backupError;
    return out;
  }
  out.error = mainError.empty() ? "no file " + file.string() : mainError;
  return out;
}

SaveStore::MainState SaveStore::probe(const fs::path& file, const SaveSettings& settings) const {
  if (!isRegularFile(file)) return MainState::Missing;
  auto bytes = readWholeFile(file, kMaxFileBytes);
  if (!bytes) return MainState::Unreadable;
  auto plain = decryptSave(*bytes, settings.password);
  if (!plain || checkSeal(*plain, settings.password) == SealState::Broken) return MainState::Unreadable;
  return MainState::Readable;
}

Result<KvDocument> SaveStore::decodeDocument(std::string_view fileBytes, const SaveSettings& settings) {
  using R = Result<KvDocument>;
  auto plain = decryptSave(fileBytes, settings.password);
  if (!plain) return R::failure(plain.error());
  std::string text;
  const SealState seal = checkSeal(*plain, settings.password, &text);
  if (seal == SealState::Broken) return R::failure("the integrity tag does not match");
  auto doc = KvDocument::parse(text);
  if (!doc) return R::failure(doc.error());
  if (seal == SealState::Absent && doc->has(kSealKey)) return R::failure("an integrity tag out of its place");
  return doc;
}

Result<KvDocument> SaveStore::readCopy(const fs::path& file, const SaveSettings& settings) {
  auto bytes = readWholeFile(file, kMaxFileBytes);
  if (!bytes) return Result<KvDocument>::failure(bytes.error());
  return decodeDocument(*bytes, settings);
}

Status SaveStore::replaceFile(const fs::path& file, std::string_view bytes, std::size_t bufferSize) {
  std::error_code ec;
  const fs::path dir = file.parent_path();
  if (!dir.empty()) {
    fs::create_directories(dir, ec);
    if (ec) return Status::failure("cannot create " + dir.string() + ": " + ec.message());
  }
  const fs::path tmp = tempOf(file);
  if (Status s = writeDurably(tmp, bytes, bufferSize); !s) {
    unlinkIfThere(tmp);
    return s;
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    Status s = Status::failure(errnoText("cannot rename into place", file));
    unlinkIfThere(tmp);
    return s;
  }
  syncDirectory(dir);
  return Status::success();
}

Status SaveStore::commit(const fs::path& file, std::string_view plain, MainState main, const SaveSettings& settings) {
  std::error_code ec;
  const fs::path dir = file.parent_path();
  if (!dir.empty()) {
    fs::create_directories(dir, ec);
    if (ec) return Status::failure("cannot create " + dir.string() + ": " + ec.message());
  }
  auto encrypted = encryptSave(plain, settings.password);
  if (!encrypted) return Status::from(encrypted);

  const fs::path tmp = tempOf(file);
  if (Status s = writeDurably(tmp, *encrypted, settings.bufferSize); !s) {
    unlinkIfThere(tmp);
    return s;
  }
  // Keep the last good file as the backup. An unreadable file is not kept: the
  // backup already there is the better copy. Linking leaves NAME in place at
  // every moment; where links are refused, moving it is the fallback, and reads
  // then find NAME.bak until the rename below lands.
  if (main == MainState::Readable) {
    const fs::path backup = backupOf(file);
    if (!unlinkIfThere(backup)) {
      Status s = Status::failure(errnoText("cannot replace", backup));
      unlinkIfThere(tmp);
      return s;
    }
    if (::link(file.c_str(), backup.c_str()) != 0 && ::rename(file.c_str(), backup.c_str()) != 0) {
      Status s = Status::failure(errnoText("cannot keep a backup of", file));
      unlinkIfThere(tmp);
      return s;
    }
  } else if (main == MainState::Unreadable) {
    note("replacing unreadable " + file.string());
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    Status s = Status::failure(errnoText("cannot rename into place", file));
    unlinkIfThere(tmp);
    return s;
  }
  syncDirectory(dir);
  return Status::success();
}

Status SaveStore::mergeAndCommit(std::string_view path, const Entries& entries, const SaveSettings& settings) {
  const fs::path file = resolve(path);
  Loaded current = load(file, settings, true);
  KvDocument doc;
  if (current.found) {
    doc = std::move(current.document);
  } else if (current.main != MainState::Missing || isRegularFile(backupOf(file))) {
    // Nothing readable is left to merge with; the new keys start the file afresh.
    note("starting " + file.string() + " afresh: " + current.error);
  }
  for (const auto& [key, value] : entries) doc.set(key, value);
  return commit(file, sealDocument(doc.text(), settings.password), current.main, settings);
}

Status SaveStore::writeKey(std::string_view path, std::string_view key, const KvValue& value,
                           const SaveSettings& settings) {
  return mergeAndCommit(path, Entries{{std::string(key), value}}, settings);
}

Status SaveStore::writeKeys(std::string_view path, const Entries& entries, const SaveSettings& settings) {
  return mergeAndCommit(path, entries, settings);
}

Status SaveStore::writeDocument(std::string_view path, const KvDocument& document, const SaveSettings& settings) {
  const fs::path file = resolve(path);
  return commit(file, sealDocument(document.text(), settings.password), probe(file, settings), settings);
}

Result<KvDocument> SaveStore::readDocument(std::string_view path, const SaveSettings& settings) const {
  Loaded loaded = load(resolve(path), settings, true);
  if (!loaded.found) return Result<KvDocument>::failure(loaded.error);
  return Result<KvDocument>::success(std::move(loaded.document));
}

Status SaveStore::writeRaw(std::string_view path, std::string_view content, const SaveSettings& settings) {
  const fs::path file = resolve(path);
  // A document in the writer's form gets its tag like any other; other bytes
  // are stored as given, so a raw read gives them back unchanged.
  if (checkSeal(content, settings.password) == SealState::Absent) {
    if (auto doc = KvDocument::parse(content); doc && !doc->has(kSealKey) && doc->text() == content)
      return commit(file, sealDocument(content, settings.password), probe(file, settings), settings);
  }
  return commit(file, content, probe(file, settings), settings);
}

Result<std::string> SaveStore::readRaw(std::string_view path, const SaveSettings& settings) const {
  Loaded loaded = load(resolve(path), settings, false);
  if (!loaded.found) return Result<std::string>::failure(loaded.error);
  return Result<std::string>::success(std::move(loaded.content));
}

Status SaveStore::remove(std::string_view path) {
  const fs::path file = resolve(path);
  for (const fs::path& p : {file, backupOf(file), tempOf(file)}) {
    if (!unlinkIfThere(p)) return Status::failure(errnoText("cannot delete", p));
  }
  syncDirectory(file.parent_path());
  return Status::success();
}

Status SaveStore::rename(std::string_view from, std::string_view to, const SaveSettings& settings) {
  const fs::path src = resolve(from);
  const fs::path dst = resolve(to);
  if (src == dst) return Status::success();
  const bool srcMain = isRegularFile(src);
  const fs::path srcFile = srcMain ? src : backupOf(src);
  if (!srcMain && !isRegularFile(srcFile)) return Status::failure("no file " + src.string());
  std::error_code ec;
  if (!dst.parent_path().empty()) fs::create_directories(dst.parent_path(), ec);

  if (probe(dst, settings) == MainState::Readable) {
    const fs::path dstBackup = backupOf(dst);
    // Linked, NAME stays in place until the rename below replaces it in one
    // step; moving it is the fallback where links are refused.
    if (!unlinkIfThere(dstBackup) ||
        (::link(dst.c_str(), dstBackup.c_str()) != 0 && ::rename(dst.c_str(), dstBackup.c_str()) != 0)) {
      return Status::failure(errnoText("cannot keep a backup of", dst));
    }
  }
  if (::rename(srcFile.c_str(), dst.c_str()) != 0) return Status::failure(errnoText("cannot rename", srcFile));
  // The source's backup belongs to a name that no longer exists.
  unlinkIfThere(backupOf(src));
  unlinkIfThere(tempOf(src));
  syncDirectory(dst.parent_path());
  if (src.parent_path() != dst.parent_path()) syncDirectory(src.parent_path());
  return Status::success();
}

}  // namespace tv
