// The encrypted key-value store on disk: round trips, the crash-safe write path
// (NAME.tmp, NAME.bak) and failures reported as reasons.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/posix_file_system.h"
#include "fixture_support.h"
#include "persistence/save_cipher.h"
#include "persistence/save_seal.h"
#include "persistence/save_store.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own and a store over it that records its log lines. The helpers
// look at the files directly, so a test can check what is on disk apart from what the store
// reports.
class SaveStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep tests that run at the same time apart. The folder is emptied
    // first because a run that broke off may have left files under the same name.
    root_ = fs::temp_directory_path() / ("tillvane-store-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    store_ = std::make_unique<SaveStore>(files_, root_);
    store_->setLog([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path file(const std::string& suffix = "") const { return root_ / "Save" / ("tillvaner.kvx" + suffix); }
  static void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the store reads it.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // The document a file holds, its integrity tag checked and taken off.
  std::string plainOf(const fs::path& p) const {
    // Failures come back as text and not as a test error. They match no expected document, so the
    // comparison in the test fails and prints the reason.
    auto plain = decryptSave(testing::readBytes(p), kDefaultSavePassword);
    if (!plain) return "unreadable: " + plain.error();
    std::string doc;
    if (checkSeal(*plain, kDefaultSavePassword, &doc) != SealState::Good) return "without a good tag: " + *plain;
    return doc;
  }
  // Reads through the store, so unlike plainOf it includes the fallback to the backup. -1 stands
  // for a failed read and is no value these tests write.
  std::int32_t coin() const {
    auto r = store_->readKey<std::int32_t>(kStats, "coin");
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : -1;
  }

  static constexpr const char* kStats = "Save/tillvaner.kvx";
  fs::path root_;
  // Declared before store_, which is built on it, so it is destroyed after the store.
  PosixFileSystem files_;
  std::unique_ptr<SaveStore> store_;
  std::vector<std::string> log_;
};

TEST_F(SaveStoreTest, KeysWrittenOneByOneReadBackInOrder) {
  EXPECT_FALSE(store_->exists(kStats));
  ASSERT_TRUE(store_->writeKey(kStats, "livello", std::int32_t{14}));
  ASSERT_TRUE(store_->writeKey(kStats, "timeofsave", std::int64_t{638463048691234567}));
  ASSERT_TRUE(store_->writeKey(kStats, "getalltime", 2.5f));
  // Writing livello a second time replaces its value and keeps its place at the front, as the text
  // compared below shows. A store that removed and appended the key would put it last.
  ASSERT_TRUE(store_->writeKey(kStats, "livello", std::int32_t{15}));
  EXPECT_TRUE(store_->exists(kStats));
  EXPECT_EQ(*store_->readKey<std::int32_t>(kStats, "livello"), 15);
  EXPECT_EQ(*store_->readKey<std::int64_t>(kStats, "timeofsave"), 638463048691234567);
  EXPECT_EQ(plainOf(file()),
            "{\"livello\":{\"__type\":\"int\",\"value\":15},\"timeofsave\":{\"__type\":\"long\",\"value\":"
            "638463048691234567},\"getalltime\":{\"__type\":\"float\",\"value\":2.5}}");
  const auto missing = store_->readKey<float>(kStats, "timewallupeffective");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("timewallupeffective"), std::string::npos);
  EXPECT_FALSE(fs::exists(file(".tmp")));
}

TEST_F(SaveStoreTest, OneWriteOfManyKeysGivesTheSameContentAsKeyByKey) {
  const SaveStore::Entries entries = {{"livello", std::int32_t{3}},
                                      {"prizeslist", RecordList<PrizesList>{{{"trattore", 1, 0, 0}}}},
                                      {"getalltime", 0.0f}};
  // Three separate writes, each of which has to read the file back and keep the keys already in
  // it. The single writeKeys call must end at the same text.
  for (const auto& [k, v] : entries) ASSERT_TRUE(store_->writeKey("Save/a.kvx", k, v));
  ASSERT_TRUE(store_->writeKeys("Save/b.kvx", entries));
  const std::string a = plainOf(root_ / "Save" / "a.kvx");
  EXPECT_EQ(a, plainOf(root_ / "Save" / "b.kvx"));
  // A whole-document write replaces the file; a key write keeps the other keys.
  KvDocument doc;
  doc.set("coin", std::int32_t{9});
  ASSERT_TRUE(store_->writeDocument("Save/a.kvx", doc));
  // The prizes and the other earlier keys are gone: writeDocument does not merge, unlike writeKey.
  EXPECT_EQ(plainOf(root_ / "Save" / "a.kvx"), doc.text());
}

TEST_F(SaveStoreTest, EveryWriteDrawsAFreshInitialisationVector) {
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{1}));
  const std::string first = testing::readBytes(file());
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{1}));
  const std::string second = testing::readBytes(file());
  // The same content gives the same length, so only the bytes can differ. The vector is the first
  // kSaveIvSize bytes of the file.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first.substr(0, kSaveIvSize), second.substr(0, kSaveIvSize));
  EXPECT_EQ(plainOf(file()), plainOf(file(".bak")));
}

TEST_F(SaveStoreTest, RewritingARealSaveKeepsItsOtherKeys) {
  put(file(), testing::readBytes(testing::dataDir() / "kvx" / "stats-unknown-keys.kvx"));
  std::string plain = testing::readBytes(testing::dataDir() / "kvx" / "stats-unknown-keys.plain.json");
  EXPECT_EQ(coin(), 64);
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{65}));
  // Changes the first match in the expected text, 10 characters for 10, and leaves the rest as it
  // was. Keys the game does not know must therefore survive the rewrite unchanged and in place.
  plain.replace(plain.find("\"value\":64"), 10, "\"value\":65");
  EXPECT_EQ(plainOf(file()), plain);
}

TEST_F(SaveStoreTest, PreviousGoodFileIsKeptAsBackup) {
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{1}));
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{2}));
  EXPECT_EQ(plainOf(file(".bak")), "{\"coin\":{\"__type\":\"int\",\"value\":1}}");
  EXPECT_EQ(coin(), 2);
}

// The files a crash can leave behind, and what a read makes of them.
TEST_F(SaveStoreTest, ReadsSurviveEveryStateAnInterruptedWriteLeaves) {
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{1}));
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{2}));
  const std::string older = testing::readBytes(file(".bak"));
  const std::string newer = testing::readBytes(file());
  // Five bytes short, like a write that stopped early, and no longer readable.
  const std::string cut = newer.substr(0, newer.size() - 5);
  const struct {
    const char* state;
    // No value means that the file is absent in that state, which differs from a file with bad
    // content.
    std::optional<std::string> main, bak, tmp;
    std::int32_t expected;
  } cases[] = {
      {"cut while writing the temporary file", newer, older, cut, 2},
      {"between keeping the backup and the rename", older, older, newer, 1},
      {"backup moved, rename not done", std::nullopt, older, newer, 1},
      {"main file damaged on disk", cut, older, std::nullopt, 1},
      {"main file overwritten with junk", std::string(64, 'x'), older, std::nullopt, 1},
      {"only the backup left", std::nullopt, older, std::nullopt, 1},
      {"no backup yet, junk temporary file", newer, std::nullopt, std::string("junk"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    for (const auto& [suffix, content] : {std::pair{"", c.main}, {".bak", c.bak}, {".tmp", c.tmp}}) {
      // Removed even when new content follows, so nothing from the round before stays behind in a
      // state that has no such file.
      fs::remove(file(suffix));
      if (content) put(file(suffix), *content);
    }
    EXPECT_TRUE(store_->exists(kStats));
    EXPECT_EQ(coin(), c.expected);
    // The next write lands whole and clears the temporary file.
    ASSERT_TRUE(store_->writeKey(kStats, "exp", std::int32_t{5}));
    EXPECT_EQ(coin(), c.expected);
    EXPECT_FALSE(fs::exists(file(".tmp")));
  }
}

TEST_F(SaveStoreTest, ADamagedMainFileNeverReplacesTheGoodBackup) {
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{1}));
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{2}));
  const std::string goodBackup = testing::readBytes(file(".bak"));
  put(file(), "damaged");
  // Drops earlier lines, so the first one left is about the damaged file.
  log_.clear();
  EXPECT_EQ(coin(), 1);
  ASSERT_FALSE(log_.empty());
  EXPECT_NE(log_.front().find("backup"), std::string::npos);
  ASSERT_TRUE(store_->writeKey(kStats, "exp", std::int32_t{7}));
  // A write normally turns the main file into the backup. Here that would overwrite the only good
  // copy with damaged bytes, so the backup must stay the same byte for byte.
  EXPECT_EQ(testing::readBytes(file(".bak")), goodBackup);
  EXPECT_EQ(coin(), 1) << "the rewrite starts from the backup's keys";
  EXPECT_EQ(*store_->readKey<std::int32_t>(kStats, "exp"), 7);
}

TEST_F(SaveStoreTest, UnreadableFilesAndFailedWritesReportWhy) {
  put(file(), "short");
  auto r = store_->readKey<std::int32_t>(kStats, "coin");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("shorter than the 16-byte"), std::string::npos) << r.error();
  // Now both files are bad, and the reason has to mention the backup, so a reader of the log knows
  // that it was tried as well.
  put(file(".bak"), std::string(48, 'x'));
  r = store_->readKey<std::int32_t>(kStats, "coin");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("backup"), std::string::npos) << r.error();
  // A file that was not there at all is also a reported failure, not a default value.
  EXPECT_FALSE(store_->readKey<std::int32_t>("Save/none.kvx", "coin").ok());

  // A file where the folder should be: nothing can be written, and nothing throws.
  put(root_ / "Blocked", "a file");
  const Status s = store_->writeKey("Blocked/tillvaner.kvx", "coin", std::int32_t{1});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("Blocked"), std::string::npos) << s.error();
}

TEST_F(SaveStoreTest, PasswordIsASetting) {
  SaveSettings other;
  other.password = "another password";
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{3}, other));
  EXPECT_EQ(*store_->readKey<std::int32_t>(kStats, "coin", other), 3);
  const auto wrong = store_->readKey<std::int32_t>(kStats, "coin");
  ASSERT_FALSE(wrong.ok());
  // The file has no checksum: about one wrong key in 256 leaves a last
  // block whose padding looks right, and then the text is no document.
  const bool refused =
      wrong.error().find("padding") != std::string::npos || wrong.error().find("not JSON") != std::string::npos;
  EXPECT_TRUE(refused) << wrong.error();
  // The buffer size changes how the bytes are handed over, not what is written.
  SaveSettings chunked;
  // A size that does not divide the 16-byte units evenly, so pieces end in the middle of one. The
  // read below uses the default settings and must not notice.
  chunked.bufferSize = 7;
  ASSERT_TRUE(store_->writeKey("Save/c.kvx", "coin", std::int32_t{4}, chunked));
  EXPECT_EQ(*store_->readKey<std::int32_t>("Save/c.kvx", "coin"), 4);
}

TEST_F(SaveStoreTest, RawContentRoundTrips) {
  // The length is given because building the string from the literal alone would stop at the zero
  // byte: 15 characters, the zero and 12 more make 28.
  const std::string raw = std::string("not a document \0 with a zero", 28);
  ASSERT_TRUE(store_->writeRaw("Save/cloud.kvx", raw));
  EXPECT_EQ(*store_->readRaw("Save/cloud.kvx"), raw);
  const auto doc = store_->readDocument("Save/cloud.kvx");
  ASSERT_FALSE(doc.ok());
  // The reason names the text, not the padding or the length, so the content was decrypted and
  // only then found to be no document.
  EXPECT_NE(doc.error().find("not JSON"), std::string::npos) << doc.error();
}

TEST_F(SaveStoreTest, RemoveTakesTheBackupAndTemporaryFileToo) {
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{1}));
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{2}));
  // Put there by hand, since a write that finishes leaves no temporary file.
  put(file(".tmp"), "junk");
  ASSERT_TRUE(store_->remove(kStats));
  EXPECT_FALSE(store_->exists(kStats));
  for (const char* suffix : {"", ".bak", ".tmp"}) EXPECT_FALSE(fs::exists(file(suffix))) << suffix;
  // Reads fall back to the backup, so a .bak left behind would bring the old coins back.
  EXPECT_FALSE(store_->readKey<std::int32_t>(kStats, "coin").ok()) << "a deleted save must not come back";
  EXPECT_TRUE(store_->remove(kStats)) << "removing what is not there is not an error";
}

TEST_F(SaveStoreTest, RenameMovesTheFileAndKeepsTheOldTargetAsBackup) {
  // Two writes give the source a backup of its own, holding 50. It must neither travel along nor
  // stay, since exists() also answers true for a lone backup.
  ASSERT_TRUE(store_->writeKey("Save/cloud.kvx", "coin", std::int32_t{50}));
  ASSERT_TRUE(store_->writeKey("Save/cloud.kvx", "coin", std::int32_t{51}));
  ASSERT_TRUE(store_->writeKey(kStats, "coin", std::int32_t{7}));
  ASSERT_TRUE(store_->rename("Save/cloud.kvx", kStats));
  EXPECT_EQ(coin(), 51);
  EXPECT_FALSE(store_->exists("Save/cloud.kvx")) << "no stale backup under the old name";
  // The replaced save with 7 coins becomes the backup, just as it would in an ordinary write.
  EXPECT_EQ(plainOf(file(".bak")), "{\"coin\":{\"__type\":\"int\",\"value\":7}}");
  // The source is gone after the first rename, so a second one reports failure.
  EXPECT_FALSE(store_->rename("Save/cloud.kvx", kStats).ok());
}

}  // namespace
}  // namespace tv
