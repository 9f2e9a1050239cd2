#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/result.h"
#include "persistence/daily_quests_list.h"
#include "persistence/game_objects_list.h"
#include "persistence/json_document.h"
#include "persistence/prizes_list.h"

namespace tv {

// A text that may be absent (stored as null), as distinct from an empty text.
using Text = std::optional<std::string>;
// A record list that may be absent (stored as null), as distinct from an empty list.
template <class R>
using RecordList = std::optional<std::vector<R>>;

// Every value type a save key can hold.
using KvValue = std::variant<std::int32_t, std::int64_t, float, bool, Text, RecordList<PrizesList>,
                             RecordList<DailyQuestsList>, RecordList<GameObjectsList>>;

// The "__type" tag the writer puts beside each value; readers never look at it.
std::string_view kvTypeTag(const KvValue& value);

// A record list read entry by entry: an entry that does not read is left out,
// with its index and reason, and the others still come.
template <class R>
struct EachRecord {
  bool absent = false;  // null
  std::vector<R> records;
  std::vector<std::pair<std::size_t, std::string>> refused;
};

// One decrypted save document: a JSON object with one member per key, each member
// {"__type":tag,"value":v}. Members keep their order; setting a key that exists
// replaces it in place, a new key goes at the end. Members the game does not know
// are kept as they were read, so rewriting a file never drops them.
class KvDocument {
 public:
  KvDocument();

  // The text must be one JSON object; anything else is refused with the reason.
  static Result<KvDocument> parse(std::string_view text);

  void set(std::string_view key, const KvValue& value);
  bool has(std::string_view key) const { return root_.find(key) != nullptr; }
  bool erase(std::string_view key);
  std::vector<std::string> keys() const { return root_.keys; }

  // Reads a key as the key table types it: a missing key, a member without a
  // "value", or a value of another JSON type or out of range is a failure.
  // Inside records, unknown members are skipped and missing ones keep defaults.
  template <class T>
  Result<T> get(std::string_view key) const;
  // The same for a record list, entry by entry; a value that is neither a
  // list nor null (or a missing key) is still a failure.
  template <class R>
  Result<EachRecord<R>> getEach(std::string_view key) const;

  // The document in the writer's exact form: no whitespace, members in order.
  std::string text() const { return serializeJson(root_); }
  const JsonValue& json() const { return root_; }

 private:
  JsonValue root_;
};

extern template Result<std::int32_t> KvDocument::get(std::string_view) const;
extern template Result<std::int64_t> KvDocument::get(std::string_view) const;
extern template Result<float> KvDocument::get(std::string_view) const;
extern template Result<bool> KvDocument::get(std::string_view) const;
extern template Result<Text> KvDocument::get(std::string_view) const;
extern template Result<RecordList<PrizesList>> KvDocument::get(std::string_view) const;
extern template Result<RecordList<DailyQuestsList>> KvDocument::get(std::string_view) const;
extern template Result<RecordList<GameObjectsList>> KvDocument::get(std::string_view) const;
extern template Result<EachRecord<GameObjectsList>> KvDocument::getEach(std::string_view) const;

}  // namespace tv
