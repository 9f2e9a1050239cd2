/*
 * Decodes the bytes of a legacy save into a GameData. The bytes are first parsed into a stream of
 * objects that refer to one another by id; the root must be a GameData class object, and Decoder
 * then fills the record by looking up each field's member by name. Nested lists lead from record
 * to member and back to record for their entries. All steps share one error text, and once it is
 * set the decoding stops and the partly filled data is dropped.
 */
#include "persistence/legacy_save.h"

#include <cstdint>
#include <string>
#include <type_traits>

#include "persistence/nrbf_reader.h"
#include "persistence/record_fields.h"

namespace tv {

namespace {

using nrbf::Object;
using nrbf::PrimitiveType;
using nrbf::Stream;
using nrbf::Value;

// Matched as a prefix, because the full class name continues with the element type.
constexpr std::string_view kListClassPrefix = "System.Collections.Generic.List`1";

// Decodes the members of one class object into a record; the first failure wins.
class Decoder {
 public:
  // Keeps a reference, so the stream must outlive the decoder.
  explicit Decoder(const Stream& stream) : s_(stream) {}

  const std::string& error() const { return error_; }

  bool fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  const Object* classObject(const Value& v, std::string_view what) {
    // The comma expression records the error, discards the false from fail and returns a null
    // pointer.
    if (v.kind != Value::Kind::Reference) return fail(std::string(what) + " is not an object"), nullptr;
    const Object* o = s_.find(v.ref);
    if (!o) return fail(std::string(what) + " refers to missing object " + std::to_string(v.ref)), nullptr;
    if (o->kind != Object::Kind::Class) return fail(std::string(what) + " is not a class object"), nullptr;
    return o;
  }

  // Strict where the JSON reader is lenient: a field without a member is an error here and does
  // not fall back to a default. Members that no field asks for are ignored.
  template <class R>
  bool record(const Object& o, R& out) {
    const std::string& className = s_.classOf(o).name;
    forEachField(out, [&](std::string_view name, auto& field) {
      if (!error_.empty()) return;
      const Value* v = s_.member(o, name);
      if (!v) {
        fail(className + " has no member " + std::string(name));
        return;
      }
      member(*v, className + "." + std::string(name), field);
    });
    return error_.empty();
  }

 private:
  // The stored type must match exactly, so an Int32 is not widened for a 64-bit field.
  bool primitive(const Value& v, PrimitiveType type, const std::string& what) {
    if (v.kind == Value::Kind::Primitive && v.type == type) return true;
    return fail(what + " has the wrong type");
  }

  void member(const Value& v, const std::string& what, float& out) {
    if (primitive(v, PrimitiveType::Single, what)) out = nrbf::asSingle(v);
  }
  void member(const Value& v, const std::string& what, std::int32_t& out) {
    // Keeps the low 32 bits and then reinterprets them as signed, so 0xFFFFFFFF becomes -1.
    if (primitive(v, PrimitiveType::Int32, what)) out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits));
  }
  void member(const Value& v, const std::string& what, std::int64_t& out) {
    if (primitive(v, PrimitiveType::Int64, what)) out = static_cast<std::int64_t>(v.bits);
  }
  void member(const Value& v, const std::string& what, bool& out) {
    if (primitive(v, PrimitiveType::Boolean, what)) out = v.bits != 0;
  }

  // Null means an absent text. Any other string is held as its own object and reached through a
  // reference.
  void member(const Value& v, const std::string& what, std::optional<std::string>& out) {
    if (v.kind == Value::Kind::Null) {
      out.reset();
      return;
    }
    if (v.kind != Value::Kind::Reference) {
      fail(what + " is not a string");
      return;
    }
    const Object* o = s_.find(v.ref);
    if (!o) {
      fail(what + " refers to missing object " + std::to_string(v.ref));
      return;
    }
    if (o->kind != Object::Kind::String) {
      fail(what + " is not a string");
      return;
    }
    out = o->text;
  }

  // A list is stored as a class object with a backing array, _items, and a count, _size. The field
  // is reset first and assigned at the end, so a failure leaves it absent instead of half filled.
  void member(const Value& v, const std::string& what, std::optional<std::vector<std::optional<CoinList>>>& out) {
    out.reset();
    if (v.kind == Value::Kind::Null) return;
    const Object* list = classObject(v, what);
    if (!list) return;
    if (s_.classOf(*list).name.rfind(kListClassPrefix, 0) != 0) {
      fail(what + " is a " + s_.classOf(*list).name + ", not a list");
      return;
    }
    const Value* items = s_.member(*list, "_items");
    const Value* size = s_.member(*list, "_size");
    if (!items || !size) {
      fail(what + " lacks _items or _size");
      return;
    }
    std::int32_t count = 0;
    member(*size, what + "._size", count);
    // The member overloads return nothing, so the shared error text shows whether the count was
    // read.
    if (!error_.empty()) return;
    if (count < 0) {
      fail(what + " has a negative count");
      return;
    }
    std::vector<std::optional<CoinList>> records;
    // A list with no backing array is accepted if its count is zero, and gives a present but empty
    // list.
    if (items->kind == Value::Kind::Null) {
      if (count != 0) fail(what + " counts " + std::to_string(count) + " records but has no item array");
      if (error_.empty()) out = std::move(records);
      return;
    }
    // Anything other than a reference leaves this null and is reported below as not an array; a
    // dangling reference gets its own message.
    const Object* array = items->kind == Value::Kind::Reference ? s_.find(items->ref) : nullptr;
    if (items->kind == Value::Kind::Reference && !array) {
      fail(what + "._items refers to missing object " + std::to_string(items->ref));
      return;
    }
    if (!array || array->kind != Object::Kind::Array) {
      fail(what + "._items is not an array");
      return;
    }
    // The array may be longer than the count: with _size 3 and four slots, slots 0 to 2 are read.
    // The reverse is refused before resize, so a false count cannot demand more memory than the
    // array justifies.
    if (static_cast<std::size_t>(count) > array->values.size()) {
      fail(what + " counts " + std::to_string(count) + " records in an item array of " +
           std::to_string(array->values.size()));
      return;
    }
    records.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Value& entry = array->values[i];
      // A null entry stays an empty optional, which keeps the later entries at their original
      // positions.
      if (entry.kind == Value::Kind::Null) continue;
      const std::string where = what + "[" + std::to_string(i) + "]";
      const Object* piece = classObject(entry, where);
      if (!piece) return;
      if (s_.classOf(*piece).name != "CoinList") {
        fail(where + " is a " + s_.classOf(*piece).name + ", not a CoinList");
        return;
      }
      CoinList c;
      if (!record(*piece, c)) return;
      records[i] = std::move(c);
    }
    out = std::move(records);
  }

  const Stream& s_;
  std::string error_;
};

}  // namespace

Result<GameData> decodeLegacySave(std::string_view bytes) {
  using R = Result<GameData>;
  auto stream = nrbf::parseStream(bytes);
  if (!stream) return R::failure("damaged legacy save: " + stream.error());
  const Object* root = stream->find(stream->rootId);
  // The kind is settled before the class name is requested. The messages separate a readable
  // stream that holds something else, "not a legacy save", from one that fails to parse or decode,
  // "damaged".
  if (root->kind != Object::Kind::Class) return R::failure("not a legacy save: the root object is not a class object");
  const std::string& rootName = stream->classOf(*root).name;
  if (rootName != "GameData")
    return R::failure("not a legacy save: the root object is a " + rootName + ", not a GameData");
  Decoder decoder(*stream);
  GameData data;
  if (!decoder.record(*root, data)) return R::failure("damaged legacy save: " + decoder.error());
  return R::success(std::move(data));
}

// The read is given kMaxLegacySaveBytes as its limit, and its error is passed on unchanged,
// without the "damaged" prefix.
Result<GameData> readLegacySave(const FileSystem& files, const std::filesystem::path& file) {
  auto bytes = files.read(file, kMaxLegacySaveBytes);
  if (!bytes) return Result<GameData>::failure(bytes.error());
  return decodeLegacySave(*bytes);
}

}  // namespace tv
