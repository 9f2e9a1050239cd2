/*
 * Stores typed values in a JSON object and reads them back with type checks. Writing picks a
 * toJson overload for the value's type and wraps the result with its tag; reading finds the key,
 * then its "value" member, and hands that to the readValue overload for the requested type.
 * Records go through forEachField in both directions, so one field list governs what is written
 * and what is read. Read errors travel as plain strings, where empty means success, and each level
 * puts its own location in front before the public methods turn them into a failed Result.
 */
#include "persistence/kv_document.h"

#include <charconv>
#include <type_traits>
#include <utility>

#include "persistence/float_text.h"
#include "persistence/record_fields.h"

namespace tv {

namespace {

// The text is later written out verbatim, so it must already be a valid JSON number.
JsonValue makeNumber(std::string text) {
  JsonValue v;
  v.kind = JsonValue::Kind::Number;
  v.text = std::move(text);
  return v;
}

JsonValue makeString(std::string_view s) {
  JsonValue v;
  v.kind = JsonValue::Kind::String;
  v.text = std::string(s);
  return v;
}

JsonValue makeBool(bool b) {
  JsonValue v;
  v.kind = JsonValue::Kind::Bool;
  v.boolean = b;
  return v;
}

JsonValue makeObject() {
  JsonValue v;
  v.kind = JsonValue::Kind::Object;
  return v;
}

// The helper that grows an object, keeping keys and items parallel. It does not look for an
// existing member of that name; set does that itself.
void addMember(JsonValue& object, std::string_view key, JsonValue value) {
  object.keys.emplace_back(key);
  object.items.push_back(std::move(value));
}

// ---- writing --------------------------------------------------------------

JsonValue toJson(std::int32_t v) {
  return makeNumber(std::to_string(v));
}
JsonValue toJson(std::int64_t v) {
  return makeNumber(std::to_string(v));
}
JsonValue toJson(float v) {
  return makeNumber(formatFloatSave(v));
}
JsonValue toJson(bool v) {
  return makeBool(v);
}
// An absent text becomes null, the kind of a default JsonValue, while an empty text becomes "".
JsonValue toJson(const Text& v) {
  return v ? makeString(*v) : JsonValue{};
}

// Members come out in the order forEachField visits them, and each field's static type selects its
// toJson overload.
template <class R>
JsonValue recordToJson(const R& record) {
  JsonValue object = makeObject();
  forEachField(record, [&](std::string_view name, const auto& field) { addMember(object, name, toJson(field)); });
  return object;
}

template <class R>
JsonValue toJson(const RecordList<R>& list) {
  if (!list) return JsonValue{};
  JsonValue array;
  array.kind = JsonValue::Kind::Array;
  array.items.reserve(list->size());
  for (const R& record : *list) array.items.push_back(recordToJson(record));
  return array;
}

// ---- reading --------------------------------------------------------------

const char* kindName(JsonValue::Kind k) {
  switch (k) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return "a bool";
    case JsonValue::Kind::Number: return "a number";
    case JsonValue::Kind::String: return "a string";
    case JsonValue::Kind::Array: return "an array";
    case JsonValue::Kind::Object: return "an object";
  }
  return "?";
}

// Sets `out` or returns why not; an empty reason means success.
template <class Int>
std::string readInteger(const JsonValue& v, Int& out) {
  if (v.kind != JsonValue::Kind::Number) return std::string("expected an integer, found ") + kindName(v.kind);
  const std::string& t = v.text;
  // from_chars would stop at the point or the exponent, so these spellings are refused first with
  // a clearer message. Even whole values such as "1.0" and "1e3" are not accepted as integers.
  if (t.find_first_of(".eE") != std::string::npos) return "expected an integer, found " + t;
  Int value{};
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  // An overflow shows in ec. "2147483648" fails for a 32-bit target but reads for a 64-bit one.
  // The result goes through a local, so out is untouched on failure.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return "integer out of range: " + t;
  out = value;
  return {};
}

std::string readValue(const JsonValue& v, std::int32_t& out) {
  return readInteger(v, out);
}
std::string readValue(const JsonValue& v, std::int64_t& out) {
  return readInteger(v, out);
}

std::string readValue(const JsonValue& v, float& out) {
  if (v.kind != JsonValue::Kind::Number) return std::string("expected a number, found ") + kindName(v.kind);
  const auto f = parseFloatText(v.text);
  if (!f) return "number out of the float range: " + v.text;
  out = *f;
  return {};
}

std::string readValue(const JsonValue& v, bool& out) {
  if (v.kind != JsonValue::Kind::Bool) return std::string("expected true or false, found ") + kindName(v.kind);
  out = v.boolean;
  return {};
}

std::string readValue(const JsonValue& v, Text& out) {
  if (v.kind == JsonValue::Kind::Null) {
    out.reset();
    return {};
  }
  if (v.kind != JsonValue::Kind::String) return std::string("expected a string, found ") + kindName(v.kind);
  out = v.text;
  return {};
}

template <class R>
std::string readRecord(const JsonValue& v, R& out) {
  // Starting from a fresh record means a field without a member gets its default, not whatever the
  // caller's object held before.
  out = R{};
  // A null entry in a list stands for a record with every field at its default.
  if (v.kind == JsonValue::Kind::Null) return {};
  if (v.kind != JsonValue::Kind::Object) return std::string("expected a record, found ") + kindName(v.kind);
  std::string why;
  forEachField(out, [&](std::string_view name, auto& field) {
    // forEachField goes on visiting after a failure, so the remaining fields are skipped here to
    // keep the first reason.
    if (!why.empty()) return;
    if (const JsonValue* member = v.find(name)) {
      why = readValue(*member, field);
      // The location grows on the way out. A string stored in pX of the third record ends up as:
      // key "k": record 2, field "pX": expected a number, found a string.
      if (!why.empty()) why = "field \"" + std::string(name) + "\": " + why;
    }
  });
  return why;
}

// All or nothing: records are built in a local list and moved to out once every entry has read.
// getEach is the tolerant counterpart.
template <class R>
std::string readValue(const JsonValue& v, RecordList<R>& out) {
  if (v.kind == JsonValue::Kind::Null) {
    out.reset();
    return {};
  }
  if (v.kind != JsonValue::Kind::Array) return std::string("expected a list, found ") + kindName(v.kind);
  std::vector<R> records(v.items.size());
  for (std::size_t i = 0; i < v.items.size(); ++i) {
    std::string why = readRecord(v.items[i], records[i]);
    if (!why.empty()) return "record " + std::to_string(i) + ", " + why;
  }
  out = std::move(records);
  return {};
}

}  // namespace

std::string_view kvTypeTag(const KvValue& value) {
  return std::visit(
      [](const auto& v) -> std::string_view {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int32_t>)
          return "int";
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return "long";
        else if constexpr (std::is_same_v<T, float>)
          return "float";
        else if constexpr (std::is_same_v<T, bool>)
          return "bool";
        else if constexpr (std::is_same_v<T, Text>)
          return "string";
        else if constexpr (std::is_same_v<T, RecordList<PrizesList>>)
          return "list<PrizesList>";
        else if constexpr (std::is_same_v<T, RecordList<DailyQuestsList>>)
          return "list<DailyQuestsList>";
        else {
          // Makes the build fail when a type is added to KvValue without a tag here, instead of
          // giving it the last tag by mistake.
          static_assert(std::is_same_v<T, RecordList<GameObjectsList>>);
          return "list<GameObjectsList>";
        }
      },
      value);
}

// The root starts as an object and must stay one, because find returns nothing for other kinds. An
// untouched document is written as {}.
KvDocument::KvDocument() : root_(makeObject()) {}

// Checks the top level and nothing below it. A member of the wrong shape is accepted here and
// reported when get or getEach asks for it.
Result<KvDocument> KvDocument::parse(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Result<KvDocument>::failure(json.error());
  if (json->kind != JsonValue::Kind::Object) {
    return Result<KvDocument>::failure(std::string("not a save document: the top level is ") + kindName(json->kind) +
                                       ", not an object");
  }
  KvDocument doc;
  doc.root_ = std::move(*json);
  return Result<KvDocument>::success(std::move(doc));
}

void KvDocument::set(std::string_view key, const KvValue& value) {
  JsonValue member = makeObject();
  addMember(member, "__type", makeString(kvTypeTag(value)));
  addMember(member, "value", std::visit([](const auto& v) { return toJson(v); }, value));
  // Drop every earlier copy of the key so the file holds it once, where it first stood.
  bool placed = false;
  // The index moves on unless an entry was erased, since erasing shifts the next one into its
  // place. Setting "a" in a, b, a replaces index 0, passes b and erases index 2, leaving a, b.
  for (std::size_t i = 0; i < root_.keys.size();) {
    if (root_.keys[i] != key) {
      ++i;
      continue;
    }
    if (!placed) {
      root_.items[i] = std::move(member);
      placed = true;
      ++i;
    } else {
      root_.keys.erase(root_.keys.begin() + static_cast<std::ptrdiff_t>(i));
      root_.items.erase(root_.items.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (!placed) addMember(root_, key, std::move(member));
}

bool KvDocument::erase(std::string_view key) {
  bool erased = false;
  // Goes from the back so that an erasure does not shift entries still to be visited. Every copy
  // has to go, or find would bring an earlier duplicate back to light.
  for (std::size_t i = root_.keys.size(); i-- > 0;) {
    if (root_.keys[i] == key) {
      root_.keys.erase(root_.keys.begin() + static_cast<std::ptrdiff_t>(i));
      root_.items.erase(root_.items.begin() + static_cast<std::ptrdiff_t>(i));
      erased = true;
    }
  }
  return erased;
}

template <class T>
Result<T> KvDocument::get(std::string_view key) const {
  const JsonValue* member = root_.find(key);
  if (!member) return Result<T>::failure("no key \"" + std::string(key) + "\"");
  // find gives null on anything but an object, so a key holding a bare number is also reported as
  // having no "value".
  const JsonValue* value = member->find("value");
  if (!value) return Result<T>::failure("key \"" + std::string(key) + "\" has no \"value\" member");
  T out{};
  std::string why = readValue(*value, out);
  if (!why.empty()) return Result<T>::failure("key \"" + std::string(key) + "\": " + why);
  return Result<T>::success(std::move(out));
}

// A bad entry does not sink the list. If entry 1 of three is refused, records holds entries 0 and
// 2 and refused holds index 1 with its reason, so positions in records can differ from those in
// the stored list.
template <class R>
Result<EachRecord<R>> KvDocument::getEach(std::string_view key) const {
  using Out = Result<EachRecord<R>>;
  const JsonValue* member = root_.find(key);
  if (!member) return Out::failure("no key \"" + std::string(key) + "\"");
  const JsonValue* value = member->find("value");
  if (!value) return Out::failure("key \"" + std::string(key) + "\" has no \"value\" member");
  EachRecord<R> out;
  if (value->kind == JsonValue::Kind::Null) {
    out.absent = true;
    return Out::success(std::move(out));
  }
  if (value->kind != JsonValue::Kind::Array) {
    return Out::failure("key \"" + std::string(key) + "\": expected a list, found " + kindName(value->kind));
  }
  out.records.reserve(value->items.size());
  for (std::size_t i = 0; i < value->items.size(); ++i) {
    R record;
    std::string why = readRecord(value->items[i], record);
    if (why.empty()) {
      out.records.push_back(std::move(record));
    } else {
      out.refused.emplace_back(i, std::move(why));
    }
  }
  return Out::success(std::move(out));
}

// The template bodies live in this source file and the header declares these instantiations
// extern. A type used elsewhere but not listed here ends in an unresolved symbol at link time.
template Result<EachRecord<GameObjectsList>> KvDocument::getEach(std::string_view) const;

template Result<std::int32_t> KvDocument::get(std::string_view) const;
template Result<std::int64_t> KvDocument::get(std::string_view) const;
template Result<float> KvDocument::get(std::string_view) const;
template Result<bool> KvDocument::get(std::string_view) const;
template Result<Text> KvDocument::get(std::string_view) const;
template Result<RecordList<PrizesList>> KvDocument::get(std::string_view) const;
template Result<RecordList<DailyQuestsList>> KvDocument::get(std::string_view) const;
template Result<RecordList<GameObjectsList>> KvDocument::get(std::string_view) const;

}  // namespace tv
