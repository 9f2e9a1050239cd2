// `tillvane save show`: what it prints for every fixture and how it refuses.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixture_support.h"
#include "persistence/save_inspector.h"

namespace tv {
namespace {

using testing::FloatJson;

struct ShowRun {
  int code;
  std::string out, err;
};

// Runs the command inside the test process with string streams, so exit code, output and error
// text can be checked separately.
ShowRun show(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = runSaveCommand(args, out, err);
  return {code, out.str(), err.str()};
}

std::string path(const std::string& folder, const std::string& name) {
  return (testing::dataDir() / folder / name).string();
}

// Floats bit for bit (so -0 and 0 differ), everything else exactly.
void expectJsonSame(const FloatJson& e, const FloatJson& a, const std::string& where) {
  // One side may print a whole number without a decimal point, so one float is enough to compare
  // both as floats. Two integers go to the exact comparison at the end.
  if (e.is_number() && a.is_number() && (e.is_number_float() || a.is_number_float())) {
    EXPECT_EQ(testing::bitsOf(testing::expectedFloat(e)), testing::bitsOf(testing::expectedFloat(a)))
        << where << ": " << e.dump() << " vs " << a.dump();
  } else if (e.is_object() && a.is_object()) {
    // Equal sizes together with a lookup of each expected key rule out extra keys. The order of
    // keys is not seen here; the legacy test compares it separately.
    ASSERT_EQ(e.size(), a.size()) << where;
    for (const auto& [k, v] : e.items()) {
      ASSERT_TRUE(a.contains(k)) << where << "." << k;
      expectJsonSame(v, a[k], where + "." + k);
    }
  } else if (e.is_array() && a.is_array()) {
    ASSERT_EQ(e.size(), a.size()) << where;
    for (std::size_t i = 0; i < e.size(); ++i) expectJsonSame(e[i], a[i], where + "[" + std::to_string(i) + "]");
  } else {
    EXPECT_EQ(e, a) << where;
  }
}

void expectRefused(const ShowRun& r, const std::string& file) {
  EXPECT_EQ(r.code, 1) << file;
  EXPECT_TRUE(r.out.empty()) << r.out;
  // Needed for the next check: with an empty string, find gives npos and size() - 1 wraps to the
  // same value, so the comparison would pass. For other text it holds only when the first newline
  // is the last character.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

// Goes through the fixtures by their sidecars, so a new fixture is covered without a change here.
// The sidecar says whether the file must open or be refused.
TEST(SaveInspector, KeyValueFilesPrintTheirDocumentAsStored) {
  for (const auto& p : testing::sidecars("kvx")) {
    const FloatJson sidecar = testing::readSidecar(p);
    const std::string file = sidecar["file"].get<std::string>();
    SCOPED_TRACE(file);
    const ShowRun r = show({"show", path("kvx", file)});
    if (sidecar["expect"] == "fail") {
      expectRefused(r, file);
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, testing::readBytes(testing::dataDir() / "kvx" / (p.stem().string() + ".plain.json")) + "\n");
  }
}

TEST(SaveInspector, PasswordOptionOpensFilesUnderAnotherPassword) {
  const std::string expected = testing::readBytes(testing::dataDir() / "kvx" / "stats-midgame.plain.json") + "\n";
  const std::string file = path("kvx", "wrong-password.kvx");
  // The fixture's name is meant from the side of the default password. Under its own one it holds
  // the same document as stats-midgame, whether the option follows the file or precedes it in its
  // = form.
  EXPECT_EQ(show({"show", file, "--password", "Kp4wZ!m7Tq2#Lx9vB$e4"}).out, expected);
  EXPECT_EQ(show({"show", "--password=Kp4wZ!m7Tq2#Lx9vB$e4", file}).out, expected);
  expectRefused(show({"show", path("kvx", "stats-midgame.kvx"), "--password", "nope"}), "stats-midgame.kvx");
}

TEST(SaveInspector, LegacyFilesPrintTheirGameData) {
  for (const auto& p : testing::sidecars("legacy")) {
    const FloatJson sidecar = testing::readSidecar(p);
    const std::string file = sidecar["file"].get<std::string>();
    SCOPED_TRACE(file);
    const ShowRun r = show({"show", path("legacy", file)});
    if (sidecar["expect"] == "fail") {
      expectRefused(r, file);
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    const FloatJson printed = FloatJson::parse(r.out);
    const FloatJson& expected = sidecar["gameData"];
    // Keys are gathered in the order they were printed and compared as lists, since expectJsonSame
    // looks members up by name and would accept any order.
    std::vector<std::string> printedKeys, expectedKeys;
    for (const auto& [k, v] : printed.items()) printedKeys.push_back(k);
    for (const auto& [k, v] : expected.items()) expectedKeys.push_back(k);
    EXPECT_EQ(printedKeys, expectedKeys) << "the 45 members in declaration order";
    expectJsonSame(expected, printed, "GameData");
  }
}

TEST(SaveInspector, BadCommandLinesAndMissingFiles) {
  // Code 2 with a usage text is for a command that cannot be understood: no file, an unknown verb,
  // two files, an option without its value, an unknown option. Code 1 is for a sound command whose
  // file cannot be shown.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"show"}, {"list", "x"}, {"show", "a", "b"}, {"show", "a", "--password"}, {"show", "--verbose", "a"}}) {
    const ShowRun r = show(args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
  expectRefused(show({"show", path("kvx", "no-such-file.kvx")}), "no-such-file.kvx");
  // A file of another kind under any name is refused, not mistaken for a save.
  expectRefused(show({"show", path("legacy", "fresh-game.json")}), "fresh-game.json");
  // The trailing slash makes a path to an existing, good save unusable, and it must be refused in
  // one line like the rest.
  expectRefused(show({"show", path("legacy", "fresh-game.save") + "/"}), "directory-like path");
}

}  // namespace
}  // namespace tv
