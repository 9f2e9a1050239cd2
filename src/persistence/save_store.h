#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_system.h"
#include "engine/result.h"
#include "persistence/kv_document.h"
#include "persistence/save_cipher.h"

namespace tv {

// How one operation of the store treats its file.
struct SaveSettings {
  std::string password = std::string(kDefaultSavePassword);
  // Bytes handed to each write call; 0 writes the file in one call. The content
  // of the file does not depend on it.
  std::size_t bufferSize = 0;
};

// The encrypted key-value save files under one root directory (the application's
// persistent data directory) of a file system. Paths are relative to the root
// ("Save/table.kvx").
//
// A write never leaves a half-written file in place of a good one: the new content
// goes to NAME.tmp, is flushed to disk, the previous readable file is kept as
// NAME.bak, and NAME.tmp is renamed over NAME. A read that finds NAME missing or
// unreadable falls back to NAME.bak. NAME.tmp is never read. Failures come back as
// a Result or Status with a one-line reason; nothing is thrown.
//
// Every document written carries its integrity tag (save_seal.h); a copy whose
// tag does not match reads as unreadable. Only plain files are read or written:
// a symlink, FIFO or device planted under a save's name is never opened, and
// NAME.tmp is created afresh (O_EXCL, O_NOFOLLOW) after whatever lay there is
// unlinked, so a write can neither block on it nor land outside the folder.
class SaveStore {
 public:
  using Entries = std::vector<std::pair<std::string, KvValue>>;
  using LogSink = std::function<void(const std::string&)>;

  SaveStore(FileSystem& files, std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path resolve(std::string_view path) const;

  // Told about recoveries (a read served from NAME.bak, an unreadable file replaced).
  void setLog(LogSink sink) { log_ = std::move(sink); }

  // True when the file or its backup is there.
  bool exists(std::string_view path) const;

  // Rewrites the file with one key set; the other keys are kept as they were.
  Status writeKey(std::string_view path, std::string_view key, const KvValue& value, const SaveSettings& settings = {});
  // The same for several keys at once, in one rewrite of the file.
  Status writeKeys(std::string_view path, const Entries& entries, const SaveSettings& settings = {});
  // Replaces the whole document.
  Status writeDocument(std::string_view path, const KvDocument& document, const SaveSettings& settings = {});

  Result<KvDocument> readDocument(std::string_view path, const SaveSettings& settings = {}) const;
  template <class T>
  Result<T> readKey(std::string_view path, std::string_view key, const SaveSettings& settings = {}) const {
    auto doc = readDocument(path, settings);
    if (!doc) return Result<T>::failure(doc.error());
    return doc->get<T>(key);
  }

  // Encrypts the bytes as the file's whole content / decrypts the whole content.
  Status writeRaw(std::string_view path, std::string_view content, const SaveSettings& settings = {});
  Result<std::string> readRaw(std::string_view path, const SaveSettings& settings = {}) const;

  // Removes the file with its backup and any leftover temporary file.
  Status remove(std::string_view path);
  // Moves a file (and its backup) to a new name; a readable file already under the
  // new name becomes that name's backup.
  Status rename(std::string_view from, std::string_view to, const SaveSettings& settings = {});

  // Largest file the store reads; anything bigger is refused as damaged. A
  // table file of the most pieces a table takes is about 200 KB.
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{4} << 20;

  // One copy exactly as it lies (never its backup), decrypted, parsed and its
  // tag checked; the document comes back without its tag. Refused with the
  // reason when the file is not a plain file, too large, undecryptable,
  // unparseable or its tag does not match.
  static Result<KvDocument> readCopy(const FileSystem& files, const std::filesystem::path& file,
                                     const SaveSettings& settings);
  // The same for bytes already read.
  static Result<KvDocument> decodeDocument(std::string_view fileBytes, const SaveSettings& settings);

 private:
  enum class MainState { Missing, Readable, Unreadable };

  struct Loaded {
    MainState main = MainState::Missing;
    bool found = false;   // some copy decrypted (and parsed, for documents)
    std::string content;  // the decrypted bytes, when not parsed
    KvDocument document;  // the parsed document, when asked for
    std::string error;
  };

  Loaded load(const std::filesystem::path& file, const SaveSettings& settings, bool parseAsDocument) const;
  MainState probe(const std::filesystem::path& file, const SaveSettings& settings) const;
  Status commit(const std::filesystem::path& file, std::string_view plain, MainState main,
                const SaveSettings& settings);
  Status mergeAndCommit(std::string_view path, const Entries& entries, const SaveSettings& settings);
  void note(const std::string& line) const;
  bool isRegularFile(const std::filesystem::path& file) const { return files_->kind(file) == EntryKind::File; }
  // Unlinks, "already gone" counting as done; the reason in a line of its own when not.
  Status unlinkIfThere(const std::filesystem::path& file, std::string_view what = "cannot delete");
  Status makeParent(const std::filesystem::path& file);

  FileSystem* files_;
  std::filesystem::path root_;
  LogSink log_;
};

}  // namespace tv
