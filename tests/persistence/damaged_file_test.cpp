// What a load makes of files that decrypt but hold something the game never
// wrote: each case names the damage and the outcome. A damaged stats or
// preference file is moved aside and its backup loads; a bad table record is
// left out and the rest of the table comes back.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>

#include "fixture_support.h"
#include "persistence/save_cipher.h"
#include "persistence/save_seal.h"
#include "persistence/save_validation.h"
#include "save_game_fixture.h"

namespace tv {
namespace {

using namespace tv::testing;

// Writes a damaged save file beside a good backup, starts a game on that directory and checks what
// it loaded, what it logged and which files remain. Each damage is a `DamagedCase` row; one
// parameterized test runs every row, and the three tables near the end of that part supply rows
// for stats, preferences and the table. Backup values differ from those of the file under test, so
// a check can tell which of the two was read. Two further tests work on real game saves: one flips
// each bit of a stats file in turn, the other checks which keys survive a load and a save.
constexpr std::int64_t kMidgameSavedAt = 638463048691234567;

fs::path fixture(const char* name) {
  return testing::dataDir() / "kvx" / name;
}

// A parse error is recorded as a test failure but does not stop the case: the caller then gets an
// empty document to edit.
KvDocument plainDoc(const char* name) {
  auto doc = KvDocument::parse(readBytes(fixture(name)));
  EXPECT_TRUE(doc.ok()) << doc.error();
  return doc.ok() ? std::move(*doc) : KvDocument();
}

// Writes the document encrypted as older versions did: without a tag.
void writeUntagged(const fs::path& file, const std::string& plain) {
  fs::create_directories(file.parent_path());
  // Encrypts the text exactly as given. A tag is present only if the caller already sealed the
  // text, which is how the tagged cases use this same function.
  auto bytes = encryptSave(plain, kDefaultSavePassword);
  ASSERT_TRUE(bytes.ok());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // bytes can be read back at once.
  std::ofstream(file, std::ios::binary) << *bytes;
}

// Reads the list under `key`, hands each record to `edit` and stores the list back. Neither
// dereference is checked, so the key must be present and hold a well-typed list of `R`; start from
// an intact document.
template <class R, class F>
void editRecords(KvDocument& doc, const char* key, F&& edit) {
  auto list = *doc.get<RecordList<R>>(key);
  for (R& r : *list) edit(r);
  doc.set(key, list);
}

// Replaces one member's value text inside the first record of a list, which
// the record types cannot express (a member of the wrong JSON type).
std::string withMember(const std::string& text, const std::string& from, const std::string& to) {
  // A plain text search over the whole document: only the first hit is replaced, so `from` must
  // first occur at the member that is meant. If it is not found, the test fails and the text comes
  // back unchanged.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  std::string out = text;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

// The height is fixed at 0.06, which the case with a record under the table relies on when it
// searches the text for that value.
GameObjectsList piece(const char* tipo, float x, float z) {
  GameObjectsList r;
  r.tipo = tipo;
  r.pX = x, r.pY = 0.06f, r.pZ = z;
  return r;
}

// Lays `n` coins on a grid of 5 columns and 9 rows, 1.1 apart. Record 7 is in column 2, row 1, at
// x 0.2 and z -3.3; record 45 is back on the spot of record 0. Record 0 has z -4.4, so a search
// for that value hits the first record.
std::string tableText(std::size_t n) {
  std::vector<GameObjectsList> list;
  for (std::size_t i = 0; i < n; ++i)
    list.push_back(piece("Coin", -2.0f + float(i % 5) * 1.1f, -4.4f + float(i / 5 % 9) * 1.1f));
  KvDocument d;
  d.set("coinlist", RecordList<GameObjectsList>(list));
  return d.text();
}

// `Loaded` means the file was read with no complaint about records and no fallback. `SetAside`
// means the whole file was refused and its backup read. `RecordSkipped` means the file stayed in
// use but the log tells of records dropped.
enum class Outcome { Loaded, SetAside, RecordSkipped };

// One row of the tables below. `plain` is a function so that fixtures are read and edited while
// the test runs, where a failed expectation belongs to that case. `check` may stay empty when the
// common checks of the outcome are enough.
struct DamagedCase {
  const char* name;
  const char* path;
  std::function<std::string()> plain;  // the decrypted content of the damaged file
  Outcome outcome;
  std::function<void(const SaveGame&)> check = {};  // after loading
  // False means that `plain` is encrypted as it stands: either it has no tag at all, or the case
  // has built a tag of its own that must not be sealed over.
  bool tagged = true;                               // written as the game writes, with a good tag over the damage
  // GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes
  // of the struct.
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

// The good copy each damaged file has as its backup: a stats file of 21 coins
// at level 14, a table of one car, a preference file with music at 0.9.
void writeGoodBackup(const fs::path& dir, const std::string& path) {
  // The values are chosen to differ from the damaged file's: the midgame fixture has 27 coins
  // against 21 here, and the default preference has music at 0.4 against 0.9. The level is 14 in
  // both, so it cannot show which file was read.
  KvDocument doc;
  if (path == kStatsPath) {
    doc = plainDoc("stats-midgame.plain.json");
    doc.set("coin", std::int32_t{21});
  } else if (path == kTablePath) {
    doc.set("coinlist", RecordList<GameObjectsList>(std::vector<GameObjectsList>{piece("Car1", 0, 0)}));
  } else {
    doc = plainDoc("preference-default.plain.json");
    doc.set("bgvolume", 0.9f);
  }
  writeDoc(dir, path.c_str(), doc);
  // The document is first written under its normal name and then renamed, which leaves that name
  // free for the damaged file.
  fs::rename(dir / path, dir / (path + ".bak"));
}

// Parses the fixture afresh on each call, so the edit of one case cannot reach another.
std::string stats(const std::function<void(KvDocument&)>& edit) {
  KvDocument d = plainDoc("stats-midgame.plain.json");
  edit(d);
  return d.text();
}
std::string preference(const std::function<void(KvDocument&)>& edit) {
  KvDocument d = plainDoc("preference-default.plain.json");
  edit(d);
  return d.text();
}

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsSetAsideForItsBackupOrLosesOnlyTheBadRecord) {
  const DamagedCase& c = GetParam();
  TempDir dir;
  const std::string path = c.path;
  // Must come before the damaged file is written, since the backup is made under the same name and
  // then moved away.
  writeGoodBackup(dir.path(), path);
  const std::string plain = c.plain();
  if (c.tagged) {
    // Sealing after the damage gives a matching tag, so a refusal has to come from the checks on
    // the content and not from the tag.
    writeUntagged(dir / path, sealDocument(plain, kDefaultSavePassword));
  } else {
    writeUntagged(dir / path, plain);
  }
  // Kept before the game starts, as the load may move the file away. The copy set aside is
  // compared with it byte for byte.
  const std::string damagedBytes = readBytes(dir / path);

  SaveGame g(dir.path(), kMidgameSavedAt);
  g.start();
  // Holds for every outcome: damage to one file must not keep the game from finishing its load.
  EXPECT_TRUE(g.gm->GameLoaded);
  const auto aside = filesStartingWith(dir / "Save", fs::path(path).filename().string() + ".corrupt-");
  if (c.outcome == Outcome::SetAside) {
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), damagedBytes);
    EXPECT_TRUE(g.logged("read its backup instead"));
    if (path == kStatsPath) {
      EXPECT_EQ(g.gm->Coin, 21);
      EXPECT_EQ(g.gm->Livello, 14);
      EXPECT_EQ(g.gm->prizeCounter(prize::Trattore, 1), 4);
    } else if (path == kTablePath) {
      ASSERT_EQ(g.pieces().size(), 1u);
      // The backup holds a single car while the damaged tables hold coins or no list at all, so
      // the tag shows where the piece came from.
      EXPECT_EQ(g.pieces()[0]->tag(), "Car1");
    } else {
      EXPECT_FLOAT_EQ(g.sound->bgVolume, 0.9f);
    }
  } else {
    EXPECT_TRUE(aside.empty());
    EXPECT_FALSE(g.logged("read its backup instead"));
    // Checks both ways: a `RecordSkipped` case must log one of the two phrases, and a `Loaded`
    // case must log neither.
    EXPECT_EQ(c.outcome == Outcome::RecordSkipped, g.logged("skipped") || g.logged("left out"));
  }
  if (c.check) c.check(g);

  // Saving goes on over the damaged file's name; the copy set aside stays.
  g.sgs->SaveAll();
  // Compares again after the save, which must neither overwrite nor remove the copy set aside.
  for (const fs::path& p : aside) EXPECT_EQ(readBytes(p), damagedBytes);
}

// Returns an edit for `stats` that captures the level by value, so it stays valid after this call
// has returned.
const auto kLevel = [](int v) { return [v](KvDocument& d) { d.set("livello", std::int32_t{v}); }; };

// With no `check` of their own, the `SetAside` rows rely on the common checks for the backup's
// values. The names become part of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stats, DamagedFile,
    ::testing::Values(
        DamagedCase{"emptyDocument", kStatsPath, [] { return std::string("{}"); }, Outcome::SetAside},
        DamagedCase{
            "emptyDocumentWithoutTag", kStatsPath, [] { return std::string("{}"); }, Outcome::SetAside, {}, false},
        DamagedCase{"livelloMissing", kStatsPath, [] { return stats([](KvDocument& d) { d.erase("livello"); }); },
                    Outcome::SetAside},
        DamagedCase{"prizeslistMissing", kStatsPath, [] { return stats([](KvDocument& d) { d.erase("prizeslist"); }); },
                    Outcome::SetAside},
        DamagedCase{"coinHoldsText", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("coin", Text("lots")); }); }, Outcome::SetAside},
        DamagedCase{"onePrizeRecordMistyped", kStatsPath,
                    [] { return withMember(stats([](KvDocument&) {}), "\"q2\":2", "\"q2\":\"2\""); },
                    Outcome::SetAside},
        DamagedCase{"dailyquestlistHoldsANumber", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("dailyquestlist", std::int32_t{3}); }); },
                    Outcome::SetAside},
        DamagedCase{"timewallupeffectiveHoldsABool", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("timewallupeffective", true); }); }, Outcome::SetAside},
        DamagedCase{"levelMinusOne", kStatsPath, [] { return stats(kLevel(-1)); }, Outcome::SetAside},
        DamagedCase{"level101", kStatsPath, [] { return stats(kLevel(101)); }, Outcome::SetAside},
        DamagedCase{"levelIntMax", kStatsPath, [] { return stats(kLevel(INT_MAX)); }, Outcome::SetAside},
        DamagedCase{"level360Untagged", kStatsPath, [] { return stats(kLevel(360)); }, Outcome::SetAside, {}, false},
        DamagedCase{"expNearIntMax", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("exp", std::int32_t{INT_MAX - 5}); }); },
                    Outcome::SetAside},
        DamagedCase{"negativePurse", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("coin", std::int32_t{-1}); }); }, Outcome::SetAside},
        DamagedCase{"purseAboveItsLimit", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("coin", std::int32_t{100000}); }); },
                    Outcome::SetAside},
        DamagedCase{"prizeCounterIntMin", kStatsPath,
                    [] {
                      // Only the record with `tipo` "car" is changed; the others stay valid, so a
                      // single counter out of range must refuse the whole file. If no record
                      // matched, nothing would be damaged and the expected fallback would be
                      // missing, so the case cannot pass by accident.
                      return stats([](KvDocument& d) {
                        editRecords<PrizesList>(d, "prizeslist", [](PrizesList& p) {
                          if (p.tipo == "car") p.q3 = INT_MIN;
                        });
                      });
                    },
                    Outcome::SetAside},
        DamagedCase{"rewardTypeSix", kStatsPath,
                    [] {
                      return stats([](KvDocument& d) {
                        editRecords<DailyQuestsList>(d, "dailyquestlist", [](DailyQuestsList& q) {
                          if (q.tipo == "ptfl") q.PrizeTypeForLevel = 6;
                        });
                      });
                    },
                    Outcome::SetAside},
        DamagedCase{"questGoalTypeTen", kStatsPath,
                    [] {
                      return stats([](KvDocument& d) {
                        editRecords<DailyQuestsList>(d, "dailyquestlist", [](DailyQuestsList& q) {
                          if (q.tipo == "t") q.T1 = 10;
                        });
                      });
                    },
                    Outcome::SetAside},
        DamagedCase{"getAllTimeHuge", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.set("getalltime", 3.0e38f); }); }, Outcome::SetAside},
        // The tag is over the document as written: a value changed after it is damage.
        DamagedCase{"tagDoesNotMatch",
                    kStatsPath,
                    [] {
                      // The text is sealed first and changed afterwards. 15 is as ordinary a value
                      // as 14, so only the tag can give the change away.
                      const std::string good = sealDocument(stats([](KvDocument&) {}), kDefaultSavePassword);
                      return withMember(good, "\"value\":14", "\"value\":15");
                    },
                    Outcome::SetAside,
                    {},
                    false},
        DamagedCase{"tagNotLast",
                    kStatsPath,
                    [] {
                      // Moves a valid tag from the end to the front. If the sealed text is
                      // {"a":1,"sigillo":T}, `tag` is the part from the comma to the closing
                      // brace; dropping its first and last character leaves "sigillo":T, and the
                      // result is {"sigillo":T,"a":1}. If the seal's member were not found,
                      // `substr` would throw.
                      KvDocument d = plainDoc("stats-midgame.plain.json");
                      const std::string tagged = sealDocument(d.text(), kDefaultSavePassword);
                      const std::string tag = tagged.substr(tagged.find(",\"sigillo\""));
                      return "{" + tag.substr(1, tag.size() - 2) + "," + d.text().substr(1);
                    },
                    Outcome::SetAside,
                    {},
                    false},
        DamagedCase{"largerThanTheCap", kStatsPath,
                    [] {
                      // 60000 different keys with 64 characters each make 3,840,000 bytes of
                      // values before names and punctuation. The case needs the size limit to stay
                      // below the resulting file; raise the count if the limit grows.
                      return stats([](KvDocument& d) {
                        for (int i = 0; i < 60000; ++i) d.set("junk" + std::to_string(i), Text(std::string(64, 'x')));
                      });
                    },
                    Outcome::SetAside},
        // Files every version of the game wrote.
        DamagedCase{"olderFileWithoutTwoKeys", kStatsPath,
                    [] { return readBytes(fixture("stats-missing-keys.plain.json")); }, Outcome::Loaded,
                    [](const SaveGame& g) {
                      // Level 3 can only come from the file under test, since the backup is at
                      // level 14.
                      EXPECT_EQ(g.gm->Livello, 3);
                      EXPECT_EQ(g.gm->prizeCounter(prize::Imballatrice, 1), 2);
                      EXPECT_FLOAT_EQ(g.gm->GetAllTime, 0.0f);
                    },
                    false},
        DamagedCase{"unknownKeysUntagged", kStatsPath,
                    [] { return readBytes(fixture("stats-unknown-keys.plain.json")); }, Outcome::Loaded,
                    [](const SaveGame& g) { EXPECT_EQ(g.gm->Livello, 22); }, false},
        DamagedCase{"timeofsaveMissing_noRefill", kStatsPath,
                    [] { return stats([](KvDocument& d) { d.erase("timeofsave"); }); }, Outcome::Loaded,
                    [](const SaveGame& g) {
                      // 27 is the purse of the file itself. With no time of the last save there is
                      // no time away to reckon coins from, so the purse is unchanged and the
                      // notice stays hidden.
                      EXPECT_EQ(g.gm->Coin, 27);
                      EXPECT_FALSE(g.tm->OffCoins.showing());
                      EXPECT_TRUE(g.logged("no time of the last save"));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing music volume refuses the file, while a missing snow setting is accepted. The snow
// setting is still refused when it is there with the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Preference, DamagedFile,
    ::testing::Values(
        DamagedCase{"emptyDocument", kPreferencePath, [] { return std::string("{}"); }, Outcome::SetAside},
        DamagedCase{"bgvolumeMissing", kPreferencePath,
                    [] { return preference([](KvDocument& d) { d.erase("bgvolume"); }); }, Outcome::SetAside},
        DamagedCase{"volumeHuge", kPreferencePath,
                    [] { return preference([](KvDocument& d) { d.set("effectsvolume", 3.0e38f); }); },
                    Outcome::SetAside},
        DamagedCase{"volumeNegative", kPreferencePath,
                    [] { return preference([](KvDocument& d) { d.set("bgvolume", -0.5f); }); }, Outcome::SetAside},
        DamagedCase{"snowHoldsANumber", kPreferencePath,
                    [] { return preference([](KvDocument& d) { d.set("snowactive", std::int32_t{1}); }); },
                    Outcome::SetAside},
        DamagedCase{"dateOfAThousandBytes", kPreferencePath,
                    [] {
                      return preference(
                          [](KvDocument& d) { d.set("datainstallazionegioco", Text(std::string(1000, '7'))); });
                    },
                    Outcome::SetAside},
        DamagedCase{"escapedDateUntagged", kPreferencePath,
                    [] { return readBytes(fixture("preference-escapes.plain.json")); }, Outcome::Loaded,
                    [](const SaveGame& g) {
                      EXPECT_FLOAT_EQ(g.sound->effectsVolume, 1.0f);
                      // `rfind` with position 0 tests for a prefix. The plain quotes in it also
                      // show that the escapes in the file were decoded.
                      EXPECT_EQ(g.gm->DataInstallazioneGioco.rfind("Casa \"Quercia\"", 0), 0u);
                    },
                    false},
        DamagedCase{"snowMissing", kPreferencePath,
                    [] { return preference([](KvDocument& d) { d.erase("snowactive"); }); }, Outcome::Loaded,
                    [](const SaveGame& g) { EXPECT_FLOAT_EQ(g.sound->bgVolume, 0.4f); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the damage has two levels: a `coinlist` that is not a list refuses the file, while a bad
// record inside a good list costs only that record.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFile,
    ::testing::Values(DamagedCase{"listHoldsANumber", kTablePath,
                                  [] {
                                    KvDocument d;
                                    d.set("coinlist", std::int32_t{5});
                                    return d.text();
                                  },
                                  Outcome::SetAside},
                      DamagedCase{"oneRecordMistyped", kTablePath,
                                  [] { return withMember(tableText(108), "\"pZ\":-4.4", "\"pZ\":\"-4.4\""); },
                                  Outcome::RecordSkipped,
                                  [](const SaveGame& g) {
                                    // 108 records less the mistyped one.
                                    EXPECT_EQ(g.pieces().size(), 107u);
                                    // The remaining pieces count as a loaded table, so the pile of
                                    // a first start must not be laid out as well.
                                    EXPECT_FALSE(g.startPileShown());
                                  }},
                      DamagedCase{"oneRecordUnderTheTable", kTablePath,
                                  [] { return withMember(tableText(20), "\"pY\":0.06", "\"pY\":-3"); },
                                  Outcome::RecordSkipped, [](const SaveGame& g) { EXPECT_EQ(g.pieces().size(), 19u); }},
                      DamagedCase{"morePiecesThanATableTakes", kTablePath,
                                  [] { return tableText(saved::kMaxTablePieces + 500); }, Outcome::RecordSkipped,
                                  [](const SaveGame& g) {
                                    // The file holds 500 records above the limit, and exactly that
                                    // many are left out. The log text below spells out the limit
                                    // as 2000, so it must change together with the constant.
                                    EXPECT_EQ(g.pieces().size(), saved::kMaxTablePieces);
                                    EXPECT_TRUE(g.logged("500 more pieces than the 2000 a table takes"));
                                  },
                                  false},
                      DamagedCase{"manyRecordsUntagged", kTablePath,
                                  [] { return readBytes(fixture("table-many.plain.json")); }, Outcome::Loaded,
                                  [](const SaveGame& g) { EXPECT_EQ(g.pieces().size(), 378u); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv

namespace tv {
namespace {

using namespace tv::testing;

// Compares field by field. A field added to `saved::Stats` must be added here too, or a flip that
// changes it would be counted as harmless.
bool sameStats(const saved::Stats& a, const saved::Stats& b) {
  // Floats are compared by their bits: 0.0 and -0.0 count as different, and a NaN equals itself
  // when the pattern is the same. A missing value matches only a missing value.
  auto bits = [](const std::optional<float>& f) { return f ? std::optional<std::uint32_t>(bitsOf(*f)) : std::nullopt; };
  return a.livello == b.livello && a.exp == b.exp && a.coin == b.coin && a.timeofsave == b.timeofsave &&
         a.prizeslist == b.prizeslist && a.dailyquestlist == b.dailyquestlist &&
         bits(a.timewallupeffective) == bits(b.timewallupeffective) && bits(a.getalltime) == bits(b.getalltime);
}

// Every single-bit flip of a stats file the game wrote, judged as the load
// judges it: refused, or read back as exactly what was saved.
TEST(DamagedFile, EveryBitFlipOfAStatsFileIsRefusedOrChangesNothing) {
  TempDir dir;
  copyInto(testing::dataDir() / "kvx" / "stats-midgame.kvx", dir / kStatsPath);
  {
    // The game loads the fixture and saves it again, so the flips are made in a file written by
    // the current code. The block ends the game before the file is read.
    SaveGame g(dir.path(), kMidgameSavedAt);
    g.start();
    // Makes sure the fixture really was loaded; otherwise the test would go on with the values of
    // a new game.
    ASSERT_EQ(g.gm->Livello, 14);
    g.sgs->Save();
  }
  const std::string file = readBytes(dir / kStatsPath);
  const SaveSettings settings;
  auto original = SaveStore::decodeDocument(file, settings);
  ASSERT_TRUE(original.ok()) << original.error();
  // The reference for all comparisons is read by the same two steps as the flipped copies,
  // decoding and then validation.
  const auto want = saved::readStats(*original);
  ASSERT_TRUE(want.ok()) << want.error();

  int refused = 0, unchanged = 0, changed = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      // Starts from the intact file each time, so exactly one bit differs.
      std::string flipped = file;
      flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
      auto doc = SaveStore::decodeDocument(flipped, settings);
      // A file that does not decode becomes a failed `Stats` result with the same error, so a
      // refusal at either step is counted in one place.
      auto got = doc ? saved::readStats(*doc) : Result<saved::Stats>::failure(doc.error());
      if (!got) {
        ++refused;
      } else if (sameStats(*got, *want)) {
        // Allowed: the flip was accepted but did not alter any value that is loaded.
        ++unchanged;
      } else {
        ++changed;
        // Not fatal, so the loop goes on and one run lists every flip that gets through.
        ADD_FAILURE() << "a flip of bit " << bit << " at byte " << i << " changed the progress it loads";
      }
    }
  }
  // The three counts add up to the number of flips, which is eight for each byte of the file.
  std::printf("[ flips    ] %zu bytes, %zu flips: %d refused, %d load the saved values, %d load other values\n",
              file.size(), file.size() * 8, refused, unchanged, changed);
  EXPECT_EQ(changed, 0);
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

using namespace tv::testing;

// Members an older or foreign writer left are not carried along: the next
// save holds the game's own keys only, so a file padded with them cannot
// keep its size (or its cost at every autosave).
TEST(SavedFile, MembersTheGameDoesNotKnowAreDroppedOnTheNextSave) {
  TempDir dir;
  copyInto(testing::dataDir() / "kvx" / "stats-unknown-keys.kvx", dir / kStatsPath);
  SaveGame g(dir.path(), kMidgameSavedAt);
  g.start();
  // Confirms that the file with the unknown members was accepted, so their absence later is due to
  // the save.
  EXPECT_EQ(g.gm->Livello, 22);
  g.sgs->Save();
  const KvDocument doc = readDoc(dir.path(), kStatsPath);
  // Compares the whole list in order, so an extra key, a missing key or a changed order fails. The
  // tag's key is not expected among them.
  EXPECT_EQ(doc.keys(), (std::vector<std::string>{"livello", "exp", "expobiettivo", "coin", "timeofsave", "prizeslist",
                                                  "dailyquestlist", "timewallupeffective", "getalltime"}));
  // `keys()` is checked above for top-level names; searching the whole text also covers members
  // inside the list records.
  EXPECT_EQ(doc.text().find("q4"), std::string::npos);
  EXPECT_EQ(*doc.get<std::int32_t>("livello"), 22);
}

}  // namespace
}  // namespace tv
