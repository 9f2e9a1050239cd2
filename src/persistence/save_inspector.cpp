/*
 * Turns one save file into a single line of JSON for the command line. The words become a
 * ShowCommand, the file is read whole, and its name and first bytes choose between the encrypted
 * key-value path and the legacy path. Both paths return finished text or a reason, so the output
 * stream gets nothing until the conversion has succeeded. A legacy record is written by the
 * appendValue overloads, which call each other down through its nested records.
 */
#include "persistence/save_inspector.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "engine/posix_file_system.h"
#include "persistence/float_text.h"
#include "persistence/json_document.h"
#include "persistence/kv_document.h"
#include "persistence/legacy_save.h"
#include "persistence/record_fields.h"
#include "persistence/save_cipher.h"
#include "persistence/save_store.h"

namespace tv {

namespace {

constexpr std::string_view kUsage = "usage: tillvane save show FILE [--password PASSWORD]";

struct ShowCommand {
  std::string file;
  std::string password = std::string(kDefaultSavePassword);
};

// After "show" the words may come in any order. A repeated --password keeps the last one, while a
// second file name, an unknown option or a missing password refuses the whole line.
std::optional<ShowCommand> parseShow(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "show") return std::nullopt;
  ShowCommand cmd;
  bool haveFile = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--password") {
      if (++i >= args.size()) return std::nullopt;
      cmd.password = args[i];
    } else if (a.rfind("--password=", 0) == 0) {
      // 11 is the length of "--password=", so "--password=abc" gives "abc"; with nothing after the
      // sign the password is empty.
      cmd.password = a.substr(11);
    } else if (!haveFile && (a.empty() || a[0] != '-' || a == "-")) {
      cmd.file = a;
      haveFile = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveFile) return std::nullopt;
  return cmd;
}

// ---- the legacy record as JSON ----------------------------------------------

void appendValue(std::string& out, float v) {
  // JSON has no NaN or infinity; a damaged file may still hold them.
  if (std::isnan(v))
    out += "\"NaN\"";
  else if (std::isinf(v))
    out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  else
    out += formatFloatShortest(v);
}
void appendValue(std::string& out, std::int32_t v) {
  out += std::to_string(v);
}
void appendValue(std::string& out, std::int64_t v) {
  out += std::to_string(v);
}
void appendValue(std::string& out, bool v) {
  out += v ? "true" : "false";
}
void appendValue(std::string& out, const std::optional<std::string>& v) {
  if (v)
    appendJsonString(out, *v);
  else
    out += "null";
}

// Declared ahead because the list overload below calls it for CoinList and, being no template
// itself, sees only what stands before it. Plain strings are excluded and convert to the optional
// string overload instead.
template <class R>
requires std::is_class_v<R> &&(!std::is_same_v<R, std::string>)void appendValue(std::string& out, const R& record);

void appendValue(std::string& out, const std::optional<std::vector<std::optional<CoinList>>>& list) {
  if (!list) {
    out += "null";
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) out += ',';
    if ((*list)[i])
      appendValue(out, *(*list)[i]);
    else
      out += "null";
  }
  out += ']';
}

template <class R>
requires std::is_class_v<R> &&(!std::is_same_v<R, std::string>)void appendValue(std::string& out, const R& record) {
  out += '{';
  bool first = true;
  forEachField(record, [&](std::string_view name, const auto& field) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, name);
    out += ':';
    appendValue(out, field);
  });
  out += '}';
}

// The version begins at byte 9, after the type byte and two 4-byte fields (1 + 2 * 4), and the
// whole record takes 17. The literal's length is spelled out because it holds zero bytes and would
// otherwise end at the first.
bool looksLikeLegacyStream(std::string_view bytes) {
  // The header record: type 0, then four 32-bit fields, the last two the version 1.0.
  return bytes.size() >= 17 && bytes[0] == '\0' && bytes.substr(9, 8) == std::string_view("\1\0\0\0\0\0\0\0", 8);
}

Result<std::string> showKvx(std::string_view bytes, const std::string& password) {
  auto plain = decryptSave(bytes, password);
  if (!plain) return plain;
  auto doc = KvDocument::parse(*plain);
  if (!doc) return Result<std::string>::failure("decrypted, but " + doc.error());
  return Result<std::string>::success(doc->text());
}

Result<std::string> showLegacy(std::string_view bytes) {
  auto data = decodeLegacySave(bytes);
  if (!data) return Result<std::string>::failure(data.error());
  std::string out;
  appendValue(out, *data);
  return Result<std::string>::success(std::move(out));
}

}  // namespace

int runSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto cmd = parseShow(args);
  if (!cmd) {
    err << kUsage << '\n';
    return 2;
  }
  // A tool run outside the game: the file it is given lies on this machine's disk.
  PosixFileSystem files;
  auto bytes = files.read(cmd->file, std::max(SaveStore::kMaxFileBytes, kMaxLegacySaveBytes));
  if (!bytes) {
    err << "save show: " << bytes.error() << '\n';
    return 1;
  }
  const bool kvx = std::filesystem::path(cmd->file).extension() == ".kvx";
  // A .kvx name goes to decryption whatever its first bytes, so ciphertext resembling a legacy
  // header is not misread. Other names are judged by content: "table.kvx.bak" has the extension
  // ".bak" and is decrypted unless it starts with that header.
  const auto shown = !kvx && looksLikeLegacyStream(*bytes) ? showLegacy(*bytes) : showKvx(*bytes, cmd->password);
  if (!shown) {
    err << "save show: " << cmd->file << ": " << shown.error() << '\n';
    return 1;
  }
  out << *shown << '\n';
  return 0;
}

}  // namespace tv
