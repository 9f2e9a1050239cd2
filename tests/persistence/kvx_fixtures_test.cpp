// Every key-value save fixture reads, or is refused, as its sidecar says; the
// writer reproduces the exact documents byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixture_support.h"
#include "persistence/kv_document.h"
#include "persistence/record_fields.h"
#include "persistence/save_cipher.h"

namespace tv {
namespace {

using testing::FloatJson;

// Checks decryption, parsing and writing of key-value saves against a folder of fixture files,
// each described by a JSON sidecar. A fixture's bytes are decrypted with its password, parsed into
// a document, read key by key as the type a table or tag gives, and compared with the sidecar's
// values. The sidecar steers the tests: "expect" says whether the file must read or be refused,
// and "form" whether its text is exactly what the writer gives. The fixtures are loaded afresh for
// each test, so the tests share no changing state.
enum class KeyType { Int, Long, Float, Bool, Text, Prizes, Quests, Pieces };

// Lists, for each sidecar role, the keys to read and their types. A key added here must also
// appear in every readable fixture of that role or be named in its missingKeys, because the
// expected value is looked up without a fallback.
const std::map<std::string, std::vector<std::pair<std::string, KeyType>>>& keyTables() {
  static const std::map<std::string, std::vector<std::pair<std::string, KeyType>>> tables = {
      {"stats",
       {{"livello", KeyType::Int},
        {"exp", KeyType::Int},
        {"expobiettivo", KeyType::Int},
        {"coin", KeyType::Int},
        {"timeofsave", KeyType::Long},
        {"prizeslist", KeyType::Prizes},
        {"dailyquestlist", KeyType::Quests},
        {"timewallupeffective", KeyType::Float},
        {"getalltime", KeyType::Float}}},
      {"table", {{"coinlist", KeyType::Pieces}}},
      {"preference",
       {{"dbversion", KeyType::Float},
        {"bgvolume", KeyType::Float},
        {"effectsvolume", KeyType::Float},
        {"backgroundactive", KeyType::Bool},
        {"effectsactive", KeyType::Bool},
        {"snowactive", KeyType::Bool},
        {"datainstallazionegioco", KeyType::Text},
        {"tutprizesinfo", KeyType::Bool}}},
  };
  return tables;
}

// Maps the type tags found in a document to the type to read. A tag that is not listed makes at()
// throw, so a new kind of value needs a row here as well as a case in readTyped.
KeyType typeOfTag(const std::string& tag) {
  static const std::map<std::string, KeyType> tags = {{"int", KeyType::Int},
                                                      {"long", KeyType::Long},
                                                      {"float", KeyType::Float},
                                                      {"bool", KeyType::Bool},
                                                      {"string", KeyType::Text},
                                                      {"list<PrizesList>", KeyType::Prizes},
                                                      {"list<DailyQuestsList>", KeyType::Quests},
                                                      {"list<GameObjectsList>", KeyType::Pieces}};
  return tags.at(tag);
}

// Records a failed read without ending the test and hands back an int 0 in its place. A fatal
// ASSERT cannot be used here, since it returns nothing and this function must return a value.
template <class T>
KvValue must(const Result<T>& r) {
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? KvValue(*r) : KvValue(std::int32_t{0});
}

// Turns a type known only at run time into the matching typed get, with the result wrapped in one
// variant that expectValue can take apart again.
KvValue readTyped(const KvDocument& doc, const std::string& key, KeyType type) {
  switch (type) {
    case KeyType::Int: return must(doc.get<std::int32_t>(key));
    case KeyType::Long: return must(doc.get<std::int64_t>(key));
    case KeyType::Float: return must(doc.get<float>(key));
    case KeyType::Bool: return must(doc.get<bool>(key));
    case KeyType::Text: return must(doc.get<Text>(key));
    case KeyType::Prizes: return must(doc.get<RecordList<PrizesList>>(key));
    case KeyType::Quests: return must(doc.get<RecordList<DailyQuestsList>>(key));
    case KeyType::Pieces: return must(doc.get<RecordList<GameObjectsList>>(key));
  }
  // Each enumerator returns above; this only gives the function a value on the path after the
  // switch.
  return {};
}

// Compares a list record by record, where a null in the sidecar matches only an unset list and not
// an empty one. A failed ASSERT leaves just this function, so the caller goes on to its next key.
template <class R>
void expectRecords(const FloatJson& expected, const RecordList<R>& actual, const std::string& what) {
  if (expected.is_null()) {
    EXPECT_FALSE(actual.has_value()) << what;
    return;
  }
  ASSERT_TRUE(actual.has_value()) << what;
  // Must stop on a mismatch, because the loop below indexes the sidecar's array by the positions
  // of the actual list.
  ASSERT_EQ(expected.size(), actual->size()) << what;
  for (std::size_t i = 0; i < actual->size(); ++i) {
    const FloatJson& e = expected[i];
    // The callback is generic because fields differ in type; that type then picks the expectSame
    // overload, which for floats compares bits.
    forEachField((*actual)[i], [&](std::string_view name, const auto& field) {
      const std::string where = what + "[" + std::to_string(i) + "]." + std::string(name);
      using F = std::decay_t<decltype(field)>;
      // A member absent from the sidecar must have been left alone by the reader: 0 for a number,
      // false for a bool. This relies on the record's own defaults being the same as F{}.
      if (e.contains(name))
        testing::expectSame(e[std::string(name)], field, where);
      else
        EXPECT_EQ(F{}, field) << where << " should keep its default";
    });
  }
}

void expectValue(const FloatJson& expected, const KvValue& actual, const std::string& what) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Chosen at compile time, since expectSame has no overload for record lists and the other
        // branch would not compile for them.
        if constexpr (std::is_same_v<T, RecordList<PrizesList>> || std::is_same_v<T, RecordList<DailyQuestsList>> ||
                      std::is_same_v<T, RecordList<GameObjectsList>>) {
          expectRecords(expected, v, what);
        } else {
          testing::expectSame(expected, v, what);
        }
      },
      actual);
}

// The name is the sidecar's without its extension, and also leads to the NAME.plain.json beside
// it; file holds the raw bytes of the save, still encrypted.
struct Fixture {
  std::string name;
  FloatJson sidecar;
  std::string file;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  for (const auto& p : testing::sidecars("kvx")) {
    Fixture f;
    f.name = p.stem().string();
    f.sidecar = testing::readSidecar(p);
    // The save's file name comes from the sidecar, not from the sidecar's own name, so the two may
    // differ.
    f.file = testing::readBytes(testing::dataDir() / "kvx" / f.sidecar["file"].get<std::string>());
    out.push_back(std::move(f));
  }
  return out;
}

// The encryptedWithPassword member is not consulted here, so a file that has one is still tried
// with the password given or the default.
std::string passwordOf(const Fixture& f) {
  return f.sidecar.contains("password") ? f.sidecar["password"].get<std::string>() : std::string(kDefaultSavePassword);
}

// Guards the loops below against passing on an empty folder.
TEST(KvxFixtures, FixturesAreFound) {
  EXPECT_FALSE(fixtures().empty());
}

TEST(KvxFixtures, RefusedFilesFailWithAReason) {
  for (const Fixture& f : fixtures()) {
    // The value must be exactly "fail" or "ok": the other loops pick only "ok", so a sidecar with
    // another word is skipped by all of them.
    if (f.sidecar["expect"] != "fail") continue;
    SCOPED_TRACE(f.name);
    auto plain = decryptSave(f.file, passwordOf(f));
    // A refusal may come from either stage. If decryption lets the bytes through, the parser has
    // to reject them, and in both cases the reason must be a single non-empty line.
    if (plain) {
      auto doc = KvDocument::parse(*plain);
      ASSERT_FALSE(doc.ok()) << "decrypted and parsed a file that must be refused";
      EXPECT_FALSE(doc.error().empty());
      EXPECT_EQ(doc.error().find('\n'), std::string::npos);
    } else {
      EXPECT_FALSE(plain.error().empty());
      EXPECT_EQ(plain.error().find('\n'), std::string::npos);
    }
  }
}

TEST(KvxFixtures, WrongPasswordFileOpensWithItsOwnPassword) {
  const auto all = fixtures();
  const auto find = [&](const std::string& n) {
    return *std::find_if(all.begin(), all.end(), [&](const Fixture& f) { return f.name == n; });
  };
  const Fixture wrong = find("wrong-password");
  auto plain = decryptSave(wrong.file, wrong.sidecar["encryptedWithPassword"].get<std::string>());
  ASSERT_TRUE(plain.ok()) << plain.error();
  // Opening to the same document as the midgame fixture shows that the file is intact, so a
  // refusal under another password is due to the password alone.
  EXPECT_EQ(*plain, testing::readBytes(testing::dataDir() / "kvx" / "stats-midgame.plain.json"));
}

TEST(KvxFixtures, ReadableFilesDecryptToTheirDocument) {
  for (const Fixture& f : fixtures()) {
    if (f.sidecar["expect"] != "ok") continue;
    SCOPED_TRACE(f.name);
    auto plain = decryptSave(f.file, passwordOf(f));
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(*plain, testing::readBytes(testing::dataDir() / "kvx" / (f.name + ".plain.json")));
    // The text already equals the plain file here, so this ties the size noted in the sidecar to
    // that file.
    EXPECT_EQ(plain->size(), f.sidecar["plainBytes"].get<std::size_t>());
  }
}

TEST(KvxFixtures, KnownKeysReadAsTheSidecarSays) {
  for (const Fixture& f : fixtures()) {
    if (f.sidecar["expect"] != "ok") continue;
    SCOPED_TRACE(f.name);
    auto doc = KvDocument::parse(*decryptSave(f.file, passwordOf(f)));
    ASSERT_TRUE(doc.ok()) << doc.error();
    // A loose fixture lists the values expected after reading under "read"; otherwise they are
    // taken from the tagged entries of "document".
    const bool loose = f.sidecar["form"] == "loose";
    std::vector<std::string> missing;
    if (f.sidecar.contains("missingKeys")) missing = f.sidecar["missingKeys"].get<std::vector<std::string>>();
    for (const auto& [key, type] : keyTables().at(f.sidecar["role"].get<std::string>())) {
      if (std::find(missing.begin(), missing.end(), key) != missing.end()) {
        EXPECT_FALSE(doc->has(key));
        // The key's real type does not matter: an absent key has to fail for whatever type is
        // asked, with the key named in the error.
        auto r = doc->get<float>(key);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(key), std::string::npos) << r.error();
        continue;
      }
      const FloatJson& expected = loose ? f.sidecar["read"][key] : f.sidecar["document"][key]["value"];
      expectValue(expected, readTyped(*doc, key, type), key);
    }
  }
}

// Given the values and tags of an exact document, the writer must give its bytes.
TEST(KvxFixtures, WriterReproducesExactDocuments) {
  for (const Fixture& f : fixtures()) {
    if (f.sidecar["expect"] != "ok" || f.sidecar["form"] != "exact") continue;
    SCOPED_TRACE(f.name);
    const std::string plain = testing::readBytes(testing::dataDir() / "kvx" / (f.name + ".plain.json"));
    auto read = KvDocument::parse(plain);
    ASSERT_TRUE(read.ok()) << read.error();
    // Passing a document through untouched keeps every member, unknown ones too.
    EXPECT_EQ(read->text(), plain);
    if (f.sidecar.contains("unknownKeys")) continue;  // it also holds a record member no record has
    KvDocument rebuilt;
    const FloatJson& document = f.sidecar["document"];
    // FloatJson keeps members in file order, and set appends new keys, so the rebuilt document
    // gets the same order. With a sorted map the bytes would differ.
    for (const auto& [key, member] : document.items()) {
      // The type comes from the document's own tag and not from keyTables, so the writer must
      // produce the same tag again from the value's type.
      rebuilt.set(key, readTyped(*read, key, typeOfTag(member["__type"].get<std::string>())));
    }
    EXPECT_EQ(rebuilt.text(), plain);
  }
}

TEST(KvxFixtures, UnknownKeysAndMembersAreSkipped) {
  const std::string plain = testing::readBytes(testing::dataDir() / "kvx" / "stats-unknown-keys.plain.json");
  auto doc = KvDocument::parse(plain);
  ASSERT_TRUE(doc.ok());
  auto prizes = doc->get<RecordList<PrizesList>>("prizeslist");
  ASSERT_TRUE(prizes.ok()) << prizes.error();
  ASSERT_EQ(prizes->value().size(), 6u);
  // The unknown members around it must not shift or spoil the known fields of a record.
  EXPECT_EQ(prizes->value()[1], (PrizesList{"car", 3, 3, 3}));
  // Rewriting a known key keeps the unknown ones where they stood.
  doc->set("coin", std::int32_t{65});
  // Keys come in stored order, so an unknown key still standing first shows that set did not
  // rebuild the document from the known ones.
  const auto keys = doc->keys();
  EXPECT_EQ(keys.front(), "cloudsync");
  EXPECT_NE(std::find(keys.begin(), keys.end(), "lastads"), keys.end());
  EXPECT_EQ(*doc->get<std::int32_t>("coin"), 65);
}

}  // namespace
}  // namespace tv
