/*
 * Turns parsed save documents into typed records, refusing values outside their ranges. Stats and
 * preferences are all or nothing: a Checker reads the fields, tests the ranges and keeps the first
 * problem, which becomes the failure reason. A table whose list can be read is judged piece by
 * piece instead, so a bad piece costs only itself and a line in `skipped`.
 */
#include "persistence/save_validation.h"

#include <fmt/format.h>
#include <cmath>

#include "table/layout.h"
#include "table/piece_kinds.h"

namespace tv::saved {

namespace {

// Reads keys of one document; the first problem is kept and ends the file.
class Checker {
 public:
  // Keeps a reference, so the document must outlive the Checker.
  explicit Checker(const KvDocument& doc) : doc_(doc) {}

  template <class T>
  std::optional<T> required(std::string_view key) {
    // Once a problem is recorded, further reads give nothing and further checks do nothing, so a
    // placeholder put in for a failed read cannot replace the true reason with a range error.
    if (!why_.empty()) return std::nullopt;
    auto r = doc_.get<T>(key);
    if (!r) {
      why_ = r.error();
      return std::nullopt;
    }
    return std::move(*r);
  }
  template <class T>
  std::optional<T> optional(std::string_view key) {
    // Absence is fine, but a key that is there goes through required, so a value of the wrong type
    // still fails the file.
    if (!why_.empty() || !doc_.has(key)) return std::nullopt;
    return required<T>(key);
  }

  // Both bounds are inclusive, and the 64-bit parameters take the 32-bit fields without narrowing.
  void integer(std::string_view what, std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (why_.empty() && (v < lo || v > hi)) why_ = fmt::format("{} {} is outside {}..{}", what, v, lo, hi);
  }
  void number(std::string_view what, float v, float lo, float hi) {
    // Stated as what must hold and then negated, because NaN fails every ordered comparison and a
    // plain `v < lo || v > hi` would let it through.
    if (why_.empty() && !(std::isfinite(v) && v >= lo && v <= hi))
      why_ = fmt::format("{} {} is outside {}..{}", what, v, lo, hi);
  }
  void fail(std::string why) {
    if (why_.empty()) why_ = std::move(why);
  }

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  const KvDocument& doc_;
  std::string why_;
};

void checkPrizes(Checker& c, const std::vector<PrizesList>& list) {
  for (const PrizesList& p : list) {
    const std::string what = "prize \"" + p.tipo.value_or("(null)") + "\"";
    c.integer(what + " q1", p.q1, 0, kMaxCounter);
    c.integer(what + " q2", p.q2, 0, kMaxCounter);
    c.integer(what + " q3", p.q3, 0, kMaxCounter);
  }
}

// Every record carries one item, but every field is stored: an unfilled field
// holds 0, which lies inside every range below.
void checkQuests(Checker& c, const std::vector<DailyQuestsList>& list) {
  for (const DailyQuestsList& d : list) {
    const std::string what = "quest item \"" + d.tipo.value_or("(null)") + "\" ";
    c.integer(what + "DailyQuestDay", d.DailyQuestDay, 0, 31);
    c.integer(what + "DailyQuestReward", d.DailyQuestReward, 0, 3);
    c.integer(what + "DailyQuestCompleted", d.DailyQuestCompleted, 0, kMaxCounter);
    c.integer(what + "PrizeTypeForLevel", d.PrizeTypeForLevel, 0, 5);
    c.integer(what + "QR", d.QR, 0, 3);
    for (std::int32_t v : {d.Q1, d.Q2, d.Q3, d.A1, d.A2, d.A3}) c.integer(what + "amount", v, 0, kMaxCounter);
    // With T2 at 12 and a tipo of "x" the reason reads: quest item "x" goal type 12 is outside
    // 0..9. The three goal types share one label, so only the value tells them apart.
    for (std::int32_t v : {d.T1, d.T2, d.T3}) c.integer(what + "goal type", v, 0, 9);
  }
}

}  // namespace

Result<Stats> readStats(const KvDocument& doc) {
  Checker c(doc);
  Stats s;
  // value_or(0) only lets the reading go on. A missing key has already set the Checker's reason,
  // and the ok() test below refuses the record.
  s.livello = c.required<std::int32_t>("livello").value_or(0);
  s.exp = c.required<std::int32_t>("exp").value_or(0);
  s.coin = c.required<std::int32_t>("coin").value_or(0);
  c.optional<std::int32_t>("expobiettivo");  // recomputed from the level; only its type matters
  s.timeofsave = c.optional<std::int64_t>("timeofsave");
  if (auto list = c.required<RecordList<PrizesList>>("prizeslist"))
    s.prizeslist = list->value_or(std::vector<PrizesList>{});
  // There are two layers here: an absent key leaves s.dailyquestlist unset, while a key whose list
  // is null gives an empty vector.
  if (auto list = c.optional<RecordList<DailyQuestsList>>("dailyquestlist"))
    s.dailyquestlist = list->value_or(std::vector<DailyQuestsList>{});
  s.timewallupeffective = c.optional<float>("timewallupeffective");
  s.getalltime = c.optional<float>("getalltime");

  c.integer("level", s.livello, 0, kMaxLevel);
  c.integer("experience", s.exp, 0, kMaxExp);
  c.integer("purse", s.coin, 0, kMaxPurse);
  checkPrizes(c, s.prizeslist);
  if (s.dailyquestlist) checkQuests(c, *s.dailyquestlist);
  if (s.timewallupeffective) c.number("wall-up time", *s.timewallupeffective, kMinTimer, kMaxTimer);
  if (s.getalltime) c.number("get-all time", *s.getalltime, kMinTimer, kMaxTimer);
  if (!c.ok()) return Result<Stats>::failure(c.why());
  return Result<Stats>::success(std::move(s));
}

Result<Preference> readPreference(const KvDocument& doc) {
  Checker c(doc);
  Preference p;
  p.dbversion = c.required<float>("dbversion").value_or(0.0f);
  p.tutprizesinfo = c.optional<bool>("tutprizesinfo");
  // An absent date stays unset, and a stored null becomes an empty text.
  if (auto date = c.optional<Text>("datainstallazionegioco")) p.datainstallazionegioco = date->value_or("");
  p.bgvolume = c.required<float>("bgvolume").value_or(0.0f);
  p.effectsvolume = c.required<float>("effectsvolume").value_or(0.0f);
  p.backgroundactive = c.required<bool>("backgroundactive").value_or(false);
  p.effectsactive = c.required<bool>("effectsactive").value_or(false);
  p.snowactive = c.optional<bool>("snowactive");

  c.number("format version", p.dbversion, 0.0f, kMaxDbVersion);
  c.number("music volume", p.bgvolume, 0.0f, 1.0f);
  c.number("effects volume", p.effectsvolume, 0.0f, 1.0f);
  // The date is only ever compared with today's as a text, so any short text
  // is harmless; a long one is not something the game wrote.
  if (p.datainstallazionegioco && p.datainstallazionegioco->size() > kMaxDateBytes)
    c.fail(fmt::format("installation date of {} bytes", p.datainstallazionegioco->size()));
  if (!c.ok()) return Result<Preference>::failure(c.why());
  return Result<Preference>::success(std::move(p));
}

bool onTheTable(const GameObjectsList& r) {
  // A coin tipping over the front edge when the table was saved still counts;
  // one below the top or high above it was put there by something else.
  constexpr float kMargin = 1.0f;
  constexpr float kMaxHeight = 30.0f;
  // A NaN position fails these comparisons, so only the rotations need isfinite. With kMargin at
  // 1, a piece 0.5 past kFrontX passes and one 1.5 past it does not; below the top the allowance
  // is only 0.25.
  const bool inside = r.pX >= layout::kBackX - kMargin && r.pX <= layout::kFrontX + kMargin &&
                      std::abs(r.pZ) <= layout::kHalfWidth + kMargin && r.pY >= layout::kTopY - 0.25f &&
                      r.pY <= layout::kTopY + kMaxHeight;
  return inside && std::isfinite(r.rX) && std::isfinite(r.rY) && std::isfinite(r.rZ);
}

Result<Table> readTable(const KvDocument& doc) {
  Table t;
  // No list at all is an empty table and not a failure.
  if (!doc.has("coinlist")) return Result<Table>::success(std::move(t));
  auto each = doc.getEach<GameObjectsList>("coinlist");
  if (!each) return Result<Table>::failure(each.error());
  t.absent = each->absent;
  for (const auto& [i, why] : each->refused) t.skipped.push_back(fmt::format("table piece {}: {}; skipped", i, why));
  std::size_t index = 0, beyondCap = 0;
  for (GameObjectsList& r : each->records) {
    const std::size_t i = index++;
    // Null is tested first, because the lookup dereferences tipo.
    if (!r.tipo || !pieceKindByName(*r.tipo)) {
      t.skipped.push_back(fmt::format("table piece {}: no piece called \"{}\"; skipped", i, r.tipo.value_or("(null)")));
    } else if (!onTheTable(r)) {
      t.skipped.push_back(
          fmt::format("table piece {} \"{}\" at ({}, {}, {}) rotated ({}, {}, {}) lies off any table; skipped", i,
                      *r.tipo, r.pX, r.pY, r.pZ, r.rX, r.rY, r.rZ));
    } else if (t.records.size() >= kMaxTablePieces) {
      // The limit is tested last, so rejected pieces take up no place. The first kMaxTablePieces
      // good ones stay, and 5 good ones beyond them add a single line saying 5.
      ++beyondCap;
    } else {
      t.records.push_back(std::move(r));
    }
  }
  if (beyondCap)
    t.skipped.push_back(fmt::format("the table file holds {} more pieces than the {} a table takes; they are left out",
                                    beyondCap, kMaxTablePieces));
  return Result<Table>::success(std::move(t));
}

}  // namespace tv::saved
