// The legacy save reader against the legacy fixtures, and against damaged streams:
// every failure is a reason, never a crash, a hang or an unbounded allocation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/posix_file_system.h"
#include "fixture_support.h"
#include "persistence/legacy_save.h"
#include "persistence/nrbf_reader.h"
#include "persistence/record_fields.h"

namespace tv {
namespace {

using testing::FloatJson;
using namespace std::string_literals;

void expectField(const FloatJson& e, const std::optional<std::vector<std::optional<CoinList>>>& list,
                 const std::string& what) {
  if (e.is_null()) {
    EXPECT_FALSE(list.has_value()) << what << " should be null";
    return;
  }
  ASSERT_TRUE(list.has_value()) << what;
  ASSERT_EQ(e.size(), list->size()) << what;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string where = what + "[" + std::to_string(i) + "]";
    if (e[i].is_null()) {
      EXPECT_FALSE((*list)[i].has_value()) << where;
      continue;
    }
    ASSERT_TRUE((*list)[i].has_value()) << where;
    forEachField(*(*list)[i], [&](std::string_view name, const auto& field) {
      testing::expectSame(e[i][std::string(name)], field, where + "." + std::string(name));
    });
  }
}

template <class T>
void expectField(const FloatJson& e, const T& field, const std::string& what) {
  testing::expectSame(e, field, what);
}

void expectGameData(const FloatJson& expected, const GameData& actual) {
  std::size_t members = 0;
  forEachField(actual, [&](std::string_view name, const auto& field) {
    ++members;
    ASSERT_TRUE(expected.contains(name)) << name;
    expectField(expected[std::string(name)], field, std::string(name));
  });
  EXPECT_EQ(members, expected.size());
}

TEST(LegacySave, FixturesReadOrAreRefusedAsTheirSidecarsSay) {
  const auto sidecars = testing::sidecars("legacy");
  ASSERT_FALSE(sidecars.empty());
  for (const auto& p : sidecars) {
    const FloatJson sidecar = testing::readSidecar(p);
    SCOPED_TRACE(p.filename().string());
    auto data = readLegacySave(PosixFileSystem(), testing::dataDir() / "legacy" / sidecar["file"].get<std::string>());
    if (sidecar["expect"] == "fail") {
      ASSERT_FALSE(data.ok());
      EXPECT_FALSE(data.error().empty());
      EXPECT_EQ(data.error().find('\n'), std::string::npos);
      if (sidecar.contains("rootClass")) {
        EXPECT_NE(data.error().find(sidecar["rootClass"].get<std::string>()), std::string::npos);
      }
      continue;
    }
    ASSERT_TRUE(data.ok()) << data.error();
    expectGameData(sidecar["gameData"], *data);
    for (const auto& [key, hex] : sidecar["floatBits"].items()) {
      const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(hex.get<std::string>(), nullptr, 16));
      float value = 0;
      // A named copy: clang 14 cannot capture a structured binding.
      const std::string name = key;
      forEachField(*data, [&](std::string_view n, const auto& f) {
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, float>) {
          if (n == name) value = f;
        }
      });
      EXPECT_EQ(bits, testing::bitsOf(value)) << name;
    }
    EXPECT_EQ(std::to_string(data->TimeOfSave), sidecar["timeOfSave"]["ticksText"].get<std::string>());
  }
}

// ---- damaged copies of a real stream -------------------------------------------

std::string oldest() {
  return testing::readBytes(testing::dataDir() / "legacy" / "oldest-v01.save");
}

std::string le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// Offsets inside oldest-v01.save, found from the text around them.
std::size_t listSizeAt(const std::string& s) {
  // The list's values follow its member types: reference to the item array, then _size.
  const std::size_t types = s.find("CoinList[]");
  return s.find(std::string("\x09\x05\0\0\0", 5), types) + 5;
}
std::size_t itemArrayLengthAt(const std::string& s) {
  return s.find(std::string("\x07\x05\0\0\0\x00\x01\0\0\0", 10)) + 10;
}
std::size_t livelloTypeAt(const std::string& s) {
  // After the last member name come 45 member kinds, then the primitive types in member order.
  return s.find("DataInstallazioneGioco") + 22 + 45 + 2;
}

std::string patched(std::string s, std::size_t at, const std::string& bytes) {
  s.replace(at, bytes.size(), bytes);
  return s;
}

TEST(LegacySave, NullEntryWithinTheCountIsANullRecord) {
  // Counting the trailing null in: the eighth entry is there, and null.
  const std::string s = oldest();
  auto data = decodeLegacySave(patched(s, listSizeAt(s), le32(8)));
  ASSERT_TRUE(data.ok()) << data.error();
  ASSERT_EQ(data->coinsList->size(), 8u);
  EXPECT_FALSE((*data->coinsList)[7].has_value());
  EXPECT_EQ((*data->coinsList)[5]->tipo, "Fienile2");
}

TEST(LegacySave, DamagedStreamsAreRefusedWithAReason) {
  const std::string s = oldest();
  const std::size_t listRef = listSizeAt(s) - 4;
  const std::size_t trailingNull = s.find(std::string("\x09\x0c\0\0\0\x0a", 6)) + 5;
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"count past the item array", patched(s, listSizeAt(s), le32(9)), "item array"},
      {"negative count", patched(s, listSizeAt(s), le32(-1)), "negative"},
      {"reference to no object", patched(s, listRef, le32(99)), "missing object 99"},
      {"item array longer than any budget", patched(s, itemArrayLengthAt(s), le32(0x7fffffff)), "too large"},
      {"run of nulls past the array", std::string(s).replace(trailingNull, 1, "\x0d\x02"), "past the end"},
      {"member of the wrong type", patched(s, livelloTypeAt(s), "\x0b"), "Livello"},
      {"no end record", s.substr(0, s.size() - 1), "end record"},
      {"not a stream", std::string("hello, world"), "header"},
      {"empty file", std::string(), "empty"},
      {"unknown stream version", patched(s, 9, le32(2)), "version"},
  };
  for (const auto& c : cases) {
    auto data = decodeLegacySave(c.bytes);
    ASSERT_FALSE(data.ok()) << c.what;
    EXPECT_NE(data.error().find(c.reason), std::string::npos) << c.what << ": " << data.error();
  }
}

TEST(LegacySave, EveryTruncationAndEveryFlippedByteIsHandled) {
  const std::string s = oldest();
  for (std::size_t n = 0; n < s.size(); ++n) {
    EXPECT_FALSE(decodeLegacySave(s.substr(0, n)).ok()) << "prefix of " << n << " bytes";
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string d = s;
      d[i] = static_cast<char>(d[i] ^ flip);
      auto r = decodeLegacySave(d);  // either outcome; it must only come back
      if (!r.ok()) {
        EXPECT_FALSE(r.error().empty());
      }
    }
  }
}

// ---- hand-made streams for records the fixtures do not use ------------------------

std::string lps(const std::string& s) {
  return std::string(1, static_cast<char>(s.size())) + s;
}
std::string header(std::int32_t root) {
  return std::string(1, '\0') + le32(root) + le32(-1) + le32(1) + le32(0);
}
std::string library() {
  return "\x0c"s + le32(2) + lps("Lib");
}

TEST(LegacySave, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  // Class records each holding the next one inline, far deeper than any save.
  std::string s = header(1) + library();
  const int depth = 100000;
  for (int i = 1; i <= depth; ++i) s += "\x03"s + le32(i) + lps("Box") + le32(1) + lps("inner") + le32(2);
  s += "\x0a\x0b";
  auto r = nrbf::parseStream(s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("nested too deeply"), std::string::npos) << r.error();
}

TEST(LegacySave, UntypedMembersAndPrimitiveArraysAreRead) {
  // A class without member types carries its primitives as typed member records.
  const std::string s = header(1) + library() + "\x03"s + le32(1) + lps("Box") + le32(2) + lps("n") + lps("xs") +
                        le32(2) + "\x08\x08"s + le32(-7) + "\x09"s + le32(2) + "\x0f"s + le32(2) + le32(3) + "\x0b" +
                        "\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40"s + "\x0b";
  auto r = nrbf::parseStream(s);
  ASSERT_TRUE(r.ok()) << r.error();
  const nrbf::Object* box = r->find(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(static_cast<std::int32_t>(r->member(*box, "n")->bits), -7);
  const nrbf::Object* xs = r->find(r->member(*box, "xs")->ref);
  ASSERT_NE(xs, nullptr);
  ASSERT_EQ(xs->values.size(), 3u);
  EXPECT_EQ(nrbf::asSingle(xs->values[2]), 3.0f);
}

TEST(LegacySave, MalformedRecordsAreRefused) {
  const std::string box = "\x05"s + le32(1) + lps("Box") + le32(1) + lps("n") + "\x00\x08"s + le32(2) + le32(5);
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"object id used twice", header(1) + library() + box + "\x06"s + le32(1) + lps("x") + "\x0b", "used twice"},
      {"class of an unknown library", header(1) + box + "\x0b", "unknown library"},
      {"metadata never defined", header(1) + "\x01"s + le32(1) + le32(7) + "\x0b", "unknown metadata"},
      {"string length of more than 31 bits", header(1) + "\x06"s + le32(1) + "\xff\xff\xff\xff\x7f"s + "\x0b",
       "string length"},
      {"string longer than the stream", header(1) + "\x06"s + le32(1) + "\x40"s + "abc", "ends early"},
      {"null run as a member value",
       header(1) + library() + "\x03"s + le32(1) + lps("Box") + le32(1) + lps("m") + le32(2) + "\x0d\x02\x0b",
       "outside an array"},
      {"remote call record",
       header(1) + library() + "\x03"s + le32(1) + lps("Box") + le32(1) + lps("m") + le32(2) + "\x15\x0b",
       "not supported"},
      {"unknown record type", header(1) + "\x63"s + "\x0b", "cannot stand"},
      {"negative array length", header(1) + "\x10"s + le32(1) + le32(-1) + "\x0b", "negative"},
      {"primitive array longer than the stream", header(1) + "\x0f"s + le32(1) + le32(1000) + "\x08"s + "\x0b",
       "ends early"},
      {"root object missing", header(5) + "\x06"s + le32(1) + lps("x") + "\x0b", "root object"},
  };
  for (const auto& c : cases) {
    auto r = nrbf::parseStream(c.bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.what << ": " << r.error();
  }
}

}  // namespace
}  // namespace tv
