// The save document's writer form and the reader's tolerance and bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fixture_support.h"
#include "persistence/float_text.h"
#include "persistence/json_document.h"
#include "persistence/kv_document.h"

namespace tv {
namespace {

// These tests pin the save document's text in both directions. Values set under keys must give an
// exact JSON text, which is then parsed and read back with a typed get. The float formatter, the
// float parser and the plain JSON reader are also called directly, each on a table of cases.
// Parsing and typed reads return a result that is checked with ok() before use where a failure
// would hide the rest. Every test builds its own documents, so no order between them matters.
TEST(KvDocumentWriter, DailyQuestRecordIsStoredWithAllSixteenFields) {
  DailyQuestsList q;
  q.tipo = "q";
  q.Q1 = 300;
  q.Q2 = 20;
  KvDocument doc;
  doc.set("dailyquestlist", RecordList<DailyQuestsList>{{q}});
  // Fields left at their defaults are written too, and in a fixed order, so a field added to,
  // removed from or moved within the record changes this text.
  EXPECT_EQ(doc.text(),
            "{\"dailyquestlist\":{\"__type\":\"list<DailyQuestsList>\",\"value\":[{\"tipo\":\"q\","
            "\"DailyQuestFinished\":false,\"DailyQuestDay\":0,\"DailyQuestReward\":0,\"DailyQuestCompleted\":0,"
            "\"PrizeTypeForLevel\":0,\"QR\":0,\"Q1\":300,\"Q2\":20,\"Q3\":0,\"A1\":0,\"A2\":0,\"A3\":0,\"T1\":0,"
            "\"T2\":0,\"T3\":0}]}}");
}

// Seven significant digits do not hold every float: 16777216 needs eight and is written as
// 1.677722e+07, and 359.99997 rounds up to 360. The largest float is cut to 3.402823e+38, which is
// still in range when read again.
TEST(KvDocumentWriter, FloatsUseTheSevenDigitGeneralForm) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.4f, "0.4"},
      {90.0f, "90"},
      {-0.0f, "-0"},
      {0.0f, "0"},
      {1.234567e-05f, "1.234567e-05"},
      {16777216.0f, "1.677722e+07"},
      {359.99997f, "360"},
      {1e-45f, "1.401298e-45"},
      {std::numeric_limits<float>::max(), "3.402823e+38"},
      // Not representable in JSON; one such value must not make the file unreadable.
      {std::numeric_limits<float>::quiet_NaN(), "0"},
      {std::numeric_limits<float>::infinity(), "3.402823e+38"},
      {-std::numeric_limits<float>::infinity(), "-3.402823e+38"},
  };
  // The comparison is on text, so "-0" and "0" stay distinct and the NaN case can be checked at
  // all, since NaN equals nothing as a number.
  for (const auto& c : cases) EXPECT_EQ(formatFloatSave(c.value), c.text) << c.value;
}

TEST(KvDocumentWriter, TextsAreEscapedAndReadBack) {
  const std::string text = std::string("q\"b\\s/t\tn\nr\rf\fb\b") + '\x01' + '\x1f' + "\x7f é 🐄";
  KvDocument doc;
  doc.set("datainstallazionegioco", Text{text});
  doc.set("absent", Text{});
  EXPECT_EQ(doc.text(),
            "{\"datainstallazionegioco\":{\"__type\":\"string\",\"value\":\"q\\\"b\\\\s\\/t\\tn\\nr\\rf\\fb\\b"
            "\\u0001\\u001f\x7f é 🐄\"},\"absent\":{\"__type\":\"string\",\"value\":null}}");
  auto back = KvDocument::parse(doc.text());
  ASSERT_TRUE(back.ok()) << back.error();
  // The star opens the result; what is compared is still an optional, so a null text and an empty
  // one would not pass for each other.
  EXPECT_EQ(*back->get<Text>("datainstallazionegioco"), Text{text});
  EXPECT_EQ(*back->get<Text>("absent"), Text{});
}

TEST(KvDocumentWriter, ValuesRoundTripThroughTheText) {
  // Each float here has few enough digits to survive the seven-digit form, so the piece can be
  // compared for equality after the round trip.
  GameObjectsList piece{"Coin5xp", -1.5f, 0.25f, 2.0f, 0.0f, 359.5f, -0.0f};
  KvDocument doc;
  doc.set("a", std::numeric_limits<std::int32_t>::min());
  doc.set("b", std::numeric_limits<std::int32_t>::max());
  doc.set("c", std::int64_t{638463048691234567});  // above 2^53
  doc.set("d", std::numeric_limits<std::int64_t>::min());
  doc.set("e", true);
  doc.set("f", RecordList<GameObjectsList>{{piece, GameObjectsList{}}});
  // An unset list and, on the next line, a set list with no elements: two different values that
  // must not merge in the text.
  doc.set("g", RecordList<PrizesList>{});
  doc.set("h", RecordList<PrizesList>{std::vector<PrizesList>{}});
  auto back = KvDocument::parse(doc.text());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back->get<std::int32_t>("a"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(*back->get<std::int32_t>("b"), std::numeric_limits<std::int32_t>::max());
  // Doubles of this size are 128 apart, so an odd number comes back unchanged only if it never
  // passes through one.
  EXPECT_EQ(*back->get<std::int64_t>("c"), 638463048691234567);
  EXPECT_EQ(*back->get<std::int64_t>("d"), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(*back->get<bool>("e"));
  const auto pieces = *back->get<RecordList<GameObjectsList>>("f");
  ASSERT_TRUE(pieces.has_value());
  ASSERT_EQ(pieces->size(), 2u);
  EXPECT_EQ((*pieces)[0], piece);
  // Equality treats -0 and 0 as the same number, so the comparison above would miss a lost sign.
  EXPECT_TRUE(std::signbit((*pieces)[0].rZ));
  EXPECT_EQ((*pieces)[1], GameObjectsList{});
  EXPECT_FALSE((*back->get<RecordList<PrizesList>>("g")).has_value()) << "a null list stays null";
  EXPECT_TRUE((*back->get<RecordList<PrizesList>>("h"))->empty()) << "an empty list stays empty";
}

TEST(KvDocumentWriter, SettingAKeyReplacesItInPlace) {
  KvDocument doc;
  doc.set("livello", std::int32_t{1});
  doc.set("exp", std::int32_t{2});
  doc.set("livello", std::int32_t{3});
  EXPECT_EQ(doc.text(), "{\"livello\":{\"__type\":\"int\",\"value\":3},\"exp\":{\"__type\":\"int\",\"value\":2}}");
  // A file holding a key twice is read with the later copy and rewritten with one.
  auto dup = KvDocument::parse(R"({"coin":{"value":1},"x":{"value":0},"coin":{"value":2}})");
  ASSERT_TRUE(dup.ok());
  EXPECT_EQ(*dup->get<std::int32_t>("coin"), 2);
  dup->set("coin", std::int32_t{5});
  // The new value takes the place of the first coin and gains a type tag, while x, which was not
  // set, is given back as it was read, still without one.
  EXPECT_EQ(dup->text(), R"({"coin":{"__type":"int","value":5},"x":{"value":0}})");
}

TEST(KvDocumentReader, ToleratesWhatTheWriterNeverWrites) {
  // Whitespace, a byte-order mark, no or odd type tags, members in any order,
  // unknown and missing record members, a null record.
  auto doc = KvDocument::parse(
      "\xEF\xBB\xBF { \"coin\" : { \"value\" : 7 , \"__type\" : 42 } ,\n"
      " \"coinlist\": {\"value\": [ {\"pY\": 2.5E-1, \"tipo\": \"Car2\", \"extra\": {\"deep\": [1]}}, null ]},"
      " \"dbversion\": {\"value\": 1}, \"t\": {\"value\": \"\\u00e9\\ud83d\\udc04\\ud800x\"} }");
  ASSERT_TRUE(doc.ok()) << doc.error();
  // The tag 42 is ignored: the type asked for in get decides how the value is read.
  EXPECT_EQ(*doc->get<std::int32_t>("coin"), 7);
  EXPECT_EQ(*doc->get<float>("dbversion"), 1.0f);
  const auto pieces = **doc->get<RecordList<GameObjectsList>>("coinlist");
  ASSERT_EQ(pieces.size(), 2u);
  // pY is found by name although it comes before tipo, 2.5E-1 reads as 0.25, the nested extra
  // member is skipped, and the fields not named stay 0.
  EXPECT_EQ(pieces[0], (GameObjectsList{"Car2", 0, 0.25f, 0, 0, 0, 0}));
  // A null record becomes a default one instead of being dropped, so the list keeps its length and
  // the positions of the others.
  EXPECT_EQ(pieces[1], GameObjectsList{});
  // Surrogate pairs join; a lone surrogate becomes the replacement character.
  EXPECT_EQ(**doc->get<Text>("t"), "é🐄\xEF\xBF\xBDx");
}

// The document itself parses; each failure belongs to the get of one key, so a bad value does not
// stop the others from being read. An int must also be written as one: 1e3 is refused although it
// is a whole number.
TEST(KvDocumentReader, ValuesOfTheWrongKindFailWithTheKeyNamed) {
  auto doc = KvDocument::parse(R"({"i":{"value":"7"},"f":{"value":3.5},"big":{"value":2147483648},"e":{"value":1e3},)"
                               R"("fl":{"value":1e39},"tiny":{"value":-1e-60},"novalue":{"__type":"int"},"bare":5,)"
                               R"("list":{"value":[{"tipo":3}]},"b":{"value":0}})");
  ASSERT_TRUE(doc.ok()) << doc.error();
  const struct {
    Result<std::int32_t> r;
    const char* what;
  } ints[] = {{doc->get<std::int32_t>("i"), "\"i\""},         {doc->get<std::int32_t>("f"), "3.5"},
              {doc->get<std::int32_t>("big"), "2147483648"},  {doc->get<std::int32_t>("e"), "1e3"},
              {doc->get<std::int32_t>("novalue"), "novalue"}, {doc->get<std::int32_t>("bare"), "bare"},
              {doc->get<std::int32_t>("missing"), "missing"}};
  for (const auto& c : ints) {
    ASSERT_FALSE(c.r.ok()) << c.what;
    // The error must hold this fragment, which is either the key or the offending number as it
    // stood in the text.
    EXPECT_NE(c.r.error().find(c.what), std::string::npos) << c.r.error();
  }
  // 2147483648 is one above the largest 32-bit int, so the same text fails as an int and reads as
  // a long.
  EXPECT_TRUE(doc->get<std::int64_t>("big").ok());
  EXPECT_FALSE(doc->get<float>("fl").ok()) << "beyond the float range";
  const auto tiny = doc->get<float>("tiny");
  ASSERT_TRUE(tiny.ok()) << "below the smallest subnormal reads as zero";
  // The bits are those of -0: the value underflows, but its sign is kept.
  EXPECT_EQ(testing::bitsOf(*tiny), 0x80000000u);
  const auto list = doc->get<RecordList<GameObjectsList>>("list");
  ASSERT_FALSE(list.ok());
  EXPECT_NE(list.error().find("tipo"), std::string::npos) << list.error();
  EXPECT_FALSE(doc->get<bool>("b").ok()) << "0 is not a bool";
}

// Bits are compared because -0.0 would equal 0 as a number. 16777217 lies midway between two
// floats and goes to the even one, 16777216. The last case is a hair above the midpoint after 1,
// so it must round up; a double would drop the final digit, land on the midpoint and round down to
// 1.
TEST(KvDocumentReader, FloatsReadStraightFromTheirText) {
  const struct {
    const char* text;
    std::uint32_t bits;
  } cases[] = {
      {"0.10000000149011612", 0x3DCCCCCD},
      {"16777217", 0x4B800000},
      {"1.401298e-45", 0x00000001},
      {"2.8e-45", 0x00000002},
      {"-0.0", 0x80000000},
      {"3.4028234663852886e+38", 0x7F7FFFFF},
      {"12.5e-1", 0x3FA00000},
      {"0.2100000", 0x3E570A3D},
      {"1E-05", 0x3727C5AC},
      // Halfway between two floats in binary but not in decimal: a double would round twice.
      {"1.00000005960464477539062500000000001", 0x3F800001},
  };
  for (const auto& c : cases) {
    const auto f = parseFloatText(c.text);
    ASSERT_TRUE(f.has_value()) << c.text;
    EXPECT_EQ(testing::bitsOf(*f), c.bits) << c.text;
  }
}

// Each reason is a fragment that the error must contain, so the case must fail at the expected
// point. In 01 the number ends after the 0, and the 1 is then found where a comma or brace should
// be. The run of 100000 brackets must stop at the depth limit, not at the end of the text.
TEST(JsonReader, MalformedOrHostileInputFailsWithAReason) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "unexpected end"},
      {"{", "member name"},
      {"{\"a\":1,}", "member name"},
      {"{\"a\" 1}", "':'"},
      {"[1 2]", "',' or ']'"},
      {"{\"a\":01}", "',' or '}'"},
      {"{\"a\":-}", "bad number"},
      {"{\"a\":1.}", "bad number"},
      {"{\"a\":1e}", "bad number"},
      {"{\"a\":tru}", "bad literal"},
      {"{\"a\":\"abc", "unterminated"},
      {"{\"a\":\"\\x\"}", "bad escape"},
      {"{\"a\":\"\\u12g4\"}", "\\u escape"},
      {"{} {}", "after the document"},
      {std::string(100000, '['), "nesting too deep"},
      {"TILLVANE", "bad number"},
  };
  for (const auto& c : cases) {
    auto r = parseJson(c.text);
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 40);
    EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.text.substr(0, 40) << ": " << r.error();
  }
  JsonLimits small;
  small.maxValues = 1000;
  // Builds a well-formed array of 2001 zeros, so the limit of 1000 values is the only ground for
  // refusing it.
  std::string many = "[";
  for (int i = 0; i < 2000; ++i) many += "0,";
  many += "0]";
  auto r = parseJson(many, small);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("too many values"), std::string::npos);
  EXPECT_FALSE(KvDocument::parse("[1,2]").ok()) << "a save document is an object";
}

}  // namespace
}  // namespace tv
