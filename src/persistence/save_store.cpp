/*
 * Reads and replaces encrypted save files so that a good copy stays reachable while a write is
 * under way. Document writes go through sealDocument and then commit, which encrypts, fills a
 * temporary file, turns a readable old file into the backup and renames the new one into place.
 * Reads go through load, which tries the file and then its backup. The MainState found by load or
 * probe links the two sides: it tells commit whether the old file is fit to become the backup.
 */
#include "persistence/save_store.h"

#include "persistence/save_seal.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// Appends to the whole name, so "table.kvx" gives "table.kvx.bak"; replace_extension would drop
// the ".kvx".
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

Status failure(std::string_view what, const fs::path& file, const Status& why) {
  return Status::failure(std::string(what) + " " + file.string() + ": " + why.error());
}

}  // namespace

SaveStore::SaveStore(FileSystem& files, fs::path root) : files_(&files), root_(std::move(root)) {}

fs::path SaveStore::resolve(std::string_view path) const {
  return root_ / fs::path(path);
}

// An empty std::function throws when called, so without a sink the line is dropped.
void SaveStore::note(const std::string& line) const {
  if (log_) log_(line);
}

Status SaveStore::unlinkIfThere(const fs::path& file, std::string_view what) {
  if (Status s = files_->remove(file); !s) return failure(what, file, s);
  return Status::success();
}

Status SaveStore::makeParent(const fs::path& file) {
  const fs::path dir = file.parent_path();
  if (dir.empty()) return Status::success();
  if (Status s = files_->makeDirectories(dir); !s) return failure("cannot create", dir, s);
  return Status::success();
}

bool SaveStore::exists(std::string_view path) const {
  const fs::path file = resolve(path);
  return isRegularFile(file) || isRegularFile(backupOf(file));
}

// `main` describes the file itself and `found` any usable copy. A result served from the backup
// therefore has found set while main is Missing or Unreadable, and mergeAndCommit relies on that
// difference.
SaveStore::Loaded SaveStore::load(const fs::path& file, const SaveSettings& settings, bool parseAsDocument) const {
  Loaded out;
  // Returns an empty string on success and the reason otherwise. `out` receives content only after
  // the checks have passed, so a failed first copy leaves nothing behind for the second.
  auto tryCopy = [&](const fs::path& copy) -> std::string {
    auto bytes = files_->read(copy, kMaxFileBytes);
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

// Unlike load, looks at the file alone and does not parse it, so a raw file that is no document
// still counts as Readable. The answer holds for this moment only and is meant to be acted on at
// once.
SaveStore::MainState SaveStore::probe(const fs::path& file, const SaveSettings& settings) const {
  if (!isRegularFile(file)) return MainState::Missing;
  auto bytes = files_->read(file, kMaxFileBytes);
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
  // checkSeal looks only at the end of the text, so a tag member elsewhere shows up only after
  // parsing. Without this test such a document would pass as untagged.
  if (seal == SealState::Absent && doc->has(kSealKey)) return R::failure("an integrity tag out of its place");
  return doc;
}

Result<KvDocument> SaveStore::readCopy(const FileSystem& files, const fs::path& file, const SaveSettings& settings) {
  auto bytes = files.read(file, kMaxFileBytes);
  if (!bytes) return Result<KvDocument>::failure(bytes.error());
  return decodeDocument(*bytes, settings);
}

// `main` must describe the file as it is now, since it decides whether the backup is replaced.
// Encryption comes before any save file is touched, so its failure costs no copy.
Status SaveStore::commit(const fs::path& file, std::string_view plain, MainState main, const SaveSettings& settings) {
  if (Status s = makeParent(file); !s) return s;
  auto encrypted = encryptSave(plain, settings.password);
  if (!encrypted) return Status::from(encrypted);

  // A fresh temporary file: whatever lay under its name is unlinked unopened.
  const fs::path tmp = tempOf(file);
  if (Status s = unlinkIfThere(tmp, "cannot clear"); !s) return s;
  if (Status s = files_->create(tmp, *encrypted, settings.bufferSize); !s) {
    files_->remove(tmp);
    return s;
  }
  // Keep the last good file as the backup. An unreadable file is not kept: the
  // backup already there is the better copy. Linking leaves NAME in place at
  // every moment; where links are refused, moving it is the fallback, and reads
  // then find NAME.bak until the rename below lands.
  if (main == MainState::Readable) {
    const fs::path backup = backupOf(file);
    // A link cannot be made over an existing name, so the old backup goes first. For that moment
    // NAME is the only copy, and it has been found Readable.
    if (Status s = unlinkIfThere(backup, "cannot replace"); !s) {
      files_->remove(tmp);
      return s;
    }
    if (!files_->link(file, backup)) {
      if (Status s = files_->rename(file, backup); !s) {
        files_->remove(tmp);
        return failure("cannot keep a backup of", file, s);
      }
    }
  } else if (main == MainState::Unreadable) {
    note("replacing unreadable " + file.string());
  }
  // Where the link was made, the backup name still holds the old content after this rename,
  // because only NAME passes to the new file.
  if (Status s = files_->rename(tmp, file); !s) {
    files_->remove(tmp);
    return failure("cannot rename into place", file, s);
  }
  // The renames changed the folder and not the file's bytes, so the folder is flushed too.
  files_->syncDirectory(file.parent_path());
  return Status::success();
}

Status SaveStore::mergeAndCommit(std::string_view path, const Entries& entries, const SaveSettings& settings) {
  const fs::path file = resolve(path);
  Loaded current = load(file, settings, true);
  KvDocument doc;
  if (current.found) {
    // Both copies absent is an ordinary first write and is not logged. Reaching this branch with
    // either one present means that neither could be read.
    doc = std::move(current.document);
  } else if (current.main != MainState::Missing || isRegularFile(backupOf(file))) {
    // Nothing readable is left to merge with; the new keys start the file afresh.
    note("starting " + file.string() + " afresh: " + current.error);
  }
  for (const auto& [key, value] : entries) doc.set(key, value);
  // When the merge came from the backup, main is still Missing or Unreadable, so commit leaves
  // that backup alone. The loaded document has no tag, and sealing adds a new one over the merged
  // text.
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
  // The old content is not merged, so a probe is enough here.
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
    // Equality with text() ensures that the last byte is the closing brace which sealDocument cuts
    // off; content ending in a newline would lose the newline instead.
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
  // A failure ends the loop and leaves the remaining names in place; while the backup is there,
  // exists() stays true.
  for (const fs::path& p : {file, backupOf(file), tempOf(file)}) {
    if (Status s = unlinkIfThere(p); !s) return s;
  }
  files_->syncDirectory(file.parent_path());
  return Status::success();
}

Status SaveStore::rename(std::string_view from, std::string_view to, const SaveSettings& settings) {
  const fs::path src = resolve(from);
  const fs::path dst = resolve(to);
  // Going on would end by deleting the file's own backup.
  if (src == dst) return Status::success();
  const bool srcMain = isRegularFile(src);
  // When only the backup is left, it is the copy that moves, and it becomes the main file under
  // the new name.
  const fs::path srcFile = srcMain ? src : backupOf(src);
  if (!srcMain && !isRegularFile(srcFile)) return Status::failure("no file " + src.string());
  // A folder that cannot be made shows in the rename below.
  makeParent(dst);

  // Only a Readable target is turned into a backup. For a Missing or Unreadable one, the backup
  // already under that name stays.
  if (probe(dst, settings) == MainState::Readable) {
    const fs::path dstBackup = backupOf(dst);
    // Linked, NAME stays in place until the rename below replaces it in one
    // step; moving it is the fallback where links are refused.
    if (Status s = files_->remove(dstBackup); !s) return failure("cannot keep a backup of", dst, s);
    if (!files_->link(dst, dstBackup)) {
      if (Status s = files_->rename(dst, dstBackup); !s) return failure("cannot keep a backup of", dst, s);
    }
  }
  if (Status s = files_->rename(srcFile, dst); !s) return failure("cannot rename", srcFile, s);
  // The source's backup belongs to a name that no longer exists.
  files_->remove(backupOf(src));
  files_->remove(tempOf(src));
  files_->syncDirectory(dst.parent_path());
  // A move between folders changes both, so each is flushed.
  if (src.parent_path() != dst.parent_path()) files_->syncDirectory(src.parent_path());
  return Status::success();
}

}  // namespace tv
