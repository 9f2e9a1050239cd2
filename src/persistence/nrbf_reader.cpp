/*
 * Decodes a byte stream of typed records into a Stream of classes, objects, libraries and decimal
 * texts. parseStream runs a Parser, whose parseAll reads the header and then loops over top-level
 * records up to the end record. record() dispatches on the type byte; classRecord and arrayRecord
 * call valueRecord for their contents, which recurses back into record(). Finished objects go into
 * one flat table, and nesting becomes references by id. A reading method that returns false has
 * set error_, and the false passes straight up to run().
 */
#include "persistence/nrbf_reader.h"

#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace tv::nrbf {

namespace {

enum RecordType : std::uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
  kMethodCall = 21,
  kMethodReturn = 22,
};

enum BinaryType : std::uint8_t {
  kPrimitive = 0,
  kString = 1,
  kObject = 2,
  kSystemClass = 3,
  kClass = 4,
  kObjectArray = 5,
  kStringArray = 6,
  kPrimitiveArray = 7,
};

// Member types of a class, as far as reading its values needs them.
struct MemberTypes {
  bool known = false;  // false for the records that carry no types
  std::vector<std::uint8_t> binaryTypes;
  std::vector<PrimitiveType> primitives;  // for kPrimitive members
};

// The accepted codes are exactly the enumerators of PrimitiveType, where 4 is a gap. A byte has to
// pass this check before it is cast to the enum, so that the switch in primitive() meets a known
// case.
bool validPrimitive(std::uint8_t t) {
  return t >= 1 && t <= 16 && t != 4;
}

class Parser {
 public:
  Parser(std::string_view bytes, const Limits& limits) : s_(bytes), limits_(limits) {}

  Result<Stream> run() {
    if (!parseAll()) return Result<Stream>::failure(error_);
    // The result is moved out, so one Parser serves one run.
    return Result<Stream>::success(std::move(out_));
  }

 private:
  // ---- errors and raw reads ----------------------------------------------

  bool fail(const std::string& what) {
    // The first message is kept, so a later failure cannot hide the original cause. pos_ is the
    // next unread byte: a type byte that was read and then refused lies one before the position
    // reported.
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
    return false;
  }
  bool truncated() { return fail("stream ends early"); }

  // pos_ cannot pass s_.size(), because bytes() and lpString() compare with left() before they
  // advance, so this unsigned subtraction does not wrap.
  std::size_t left() const { return s_.size() - pos_; }

  bool bytes(void* dst, std::size_t n) {
    if (left() < n) return truncated();
    std::memcpy(dst, s_.data() + pos_, n);
    pos_ += n;
    return true;
  }

  bool u8(std::uint8_t& v) { return bytes(&v, 1); }

  // Little-endian unsigned integer of the type's width; the host's order is not assumed.
  template <class U>
  bool le(U& v) {
    static_assert(std::is_unsigned_v<U>);
    unsigned char b[sizeof(U)];
    if (!bytes(b, sizeof b)) return false;
    U x = 0;
    // Starts from the last byte, the most significant one. The bytes 34 12 (hex) give 0x12 first,
    // then 0x1234.
    for (std::size_t i = sizeof(U); i-- > 0;) x = static_cast<U>((x << 8) | b[i]);
    v = x;
    return true;
  }

  bool i32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!le(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }

  bool count(std::int32_t& v, const char* what) {
    if (!i32(v)) return false;
    // Refused here because callers cast the count to size_t, where -1 would turn into a huge
    // number.
    if (v < 0) return fail(std::string("negative ") + what);
    return true;
  }

  // A length-prefixed UTF-8 string: 7 bits of length per byte, at most 5 bytes.
  bool lpString(std::string& out) {
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
      std::uint8_t b = 0;
      if (!u8(b)) return false;
      // The fifth byte supplies bits 28 and up, so the limit of 7 keeps the length below 2^31. As
      // an example of the encoding, the bytes AC 02 (hex) give 0x2C + (2 << 7) = 44 + 256 = 300.
      if (i == 4 && b > 0x07) return fail("bad string length");
      length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) return fail("bad string length");
    }
    // Checked before the copy, so the memory allocated for a string is bounded by the bytes really
    // present.
    if (length > left()) return truncated();
    out.assign(s_.substr(pos_, length));
    pos_ += length;
    return true;
  }

  // Reads one value of a type already known and consumes exactly its encoded size. Signed types
  // are not sign-extended: an SByte of -1 gives bits 0xFF and an Int32 of -1 gives 0xFFFFFFFF, so
  // a user of the value has to narrow it to its own width before reading the sign.
  bool primitive(PrimitiveType type, Value& v) {
    v.kind = Value::Kind::Primitive;
    v.type = type;
    v.bits = 0;
    switch (type) {
      case PrimitiveType::Boolean:
      case PrimitiveType::Byte:
      case PrimitiveType::SByte: {
        std::uint8_t b = 0;
        if (!u8(b)) return false;
        v.bits = b;
        return true;
      }
      case PrimitiveType::Int16:
      case PrimitiveType::UInt16: {
        std::uint16_t x = 0;
        if (!le(x)) return false;
        v.bits = x;
        return true;
      }
      case PrimitiveType::Int32:
      case PrimitiveType::UInt32:
      case PrimitiveType::Single: {
        std::uint32_t x = 0;
        if (!le(x)) return false;
        v.bits = x;
        return true;
      }
      case PrimitiveType::Int64:
      case PrimitiveType::UInt64:
      case PrimitiveType::Double:
      case PrimitiveType::TimeSpan:
      case PrimitiveType::DateTime: return le(v.bits);
      case PrimitiveType::Char: return utf8Char(v.bits);
      case PrimitiveType::Decimal: {
        std::string text;
        if (!lpString(text)) return false;
        // The index is taken before the push, so it names the slot the text is about to fill.
        v.bits = out_.decimals.size();
        out_.decimals.push_back(std::move(text));
        return true;
      }
    }
    return fail("bad primitive type");
  }

  bool utf8Char(std::uint64_t& cp) {
    std::uint8_t lead = 0;
    if (!u8(lead)) return false;
    int more = 0;
    if (lead < 0x80) {
      cp = lead;
      return true;
    }
    // The high bits of the lead byte tell how many continuation bytes follow, and the remaining
    // bits start the code point. For E2 82 AC (hex), more is 2 and cp goes from 0x02 to 0x82 to
    // 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
      more = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3;
      cp = lead & 0x07;
    } else {
      return fail("bad character");
    }
    for (int i = 0; i < more; ++i) {
      std::uint8_t b = 0;
      if (!u8(b)) return false;
      if ((b & 0xC0) != 0x80) return fail("bad character");
      cp = (cp << 6) | (b & 0x3F);
    }
    return true;
  }

  bool primitiveType(PrimitiveType& t) {
    std::uint8_t b = 0;
    if (!u8(b)) return false;
    if (!validPrimitive(b)) return fail("bad primitive type " + std::to_string(b));
    t = static_cast<PrimitiveType>(b);
    return true;
  }

  // ---- budgets -------------------------------------------------------------

  bool takeValues(std::size_t n) {
    // Compared by subtraction, since values_ + n could overflow. values_ stays at or below
    // maxValues, so the difference does not wrap. Callers charge the budget before they resize,
    // which makes it a bound on allocation too.
    if (n > limits_.maxValues - values_) return fail("too many values");
    values_ += n;
    return true;
  }

  bool addObject(Object&& o) {
    if (out_.objects.size() >= limits_.maxObjects) return fail("too many objects");
    // The index entry holds the position the object gets from the push_back below, so the two
    // steps belong together. Classes, strings and arrays share one id space, and a repeated id
    // fails here. The object is moved only after that check, which leaves o.id readable for the
    // message.
    if (!out_.index.emplace(o.id, out_.objects.size()).second) {
      return fail("object id " + std::to_string(o.id) + " used twice");
    }
    out_.objects.push_back(std::move(o));
    return true;
  }

  // ---- records -------------------------------------------------------------

  bool parseAll() {
    // Reads the fixed header, then records until kMessageEnd; bytes after that record are not
    // looked at. The u8 calls here need no check of their own because left() was tested just
    // before.
    std::uint8_t type = 0;
    if (left() == 0) return fail("empty stream");
    u8(type);
    if (type != kHeader) return fail("not a serialised object stream (no header record)");
    std::int32_t headerId = 0, major = 0, minor = 0;
    if (!i32(out_.rootId) || !i32(headerId) || !i32(major) || !i32(minor)) return false;
    if (major != 1 || minor != 0)
      return fail("unknown stream version " + std::to_string(major) + "." + std::to_string(minor));
    for (;;) {
      if (left() == 0) return fail("stream ends before its end record");
      u8(type);
      if (type == kMessageEnd) break;
      // Keeps references, nulls and bare primitives out of this loop, where no member or element
      // would receive them. That is also why the value and null count passed below can be dropped.
      if (!topLevel(type)) return fail("record type " + std::to_string(type) + " cannot stand at the top level");
      Value ignored;
      std::size_t nulls = 0;
      if (!record(type, 0, ignored, nulls)) return false;
    }
    // Tested after the loop because the root may stand anywhere among the records. Its kind is not
    // examined, so the root can also be a string or an array.
    if (!out_.find(out_.rootId)) return fail("the root object " + std::to_string(out_.rootId) + " is missing");
    return true;
  }

  static bool topLevel(std::uint8_t type) {
    switch (type) {
      case kBinaryLibrary:
      case kClassWithId:
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes:
      case kBinaryObjectString:
      case kBinaryArray:
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString: return true;
      default: return false;
    }
  }

  // Reads one record in a value position. `nulls` receives the length of a null
  // run (only arrays accept those; their caller checks).
  bool record(std::uint8_t type, std::size_t depth, Value& out, std::size_t& nulls) {
    // Nested objects are read by recursion, so this limit bounds the use of the call stack.
    if (depth > limits_.maxDepth) return fail("objects nested too deeply");
    // A fresh Value is null, so the null records below need not touch it, and nothing left from an
    // earlier library record survives.
    out = Value{};
    nulls = 0;
    switch (type) {
      case kBinaryLibrary: {
        std::int32_t id = 0;
        std::string name;
        if (!i32(id) || !lpString(name)) return false;
        if (!out_.libraries.emplace(id, std::move(name)).second) {
          return fail("library id " + std::to_string(id) + " used twice");
        }
        return true;
      }
      case kClassWithId:
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes: return classRecord(type, depth, out);
      case kBinaryObjectString: {
        Object o;
        o.kind = Object::Kind::String;
        if (!i32(o.id) || !lpString(o.text)) return false;
        out.kind = Value::Kind::Reference;
        out.ref = o.id;
        return addObject(std::move(o));
      }
      case kBinaryArray:
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString: return arrayRecord(type, depth, out);
      case kMemberPrimitiveTyped: {
        PrimitiveType t{};
        return primitiveType(t) && primitive(t, out);
      }
      // The target is not looked up, since it may come later in the stream. Whoever follows the
      // reference gets nullptr from Stream::find if the id does not exist.
      case kMemberReference: out.kind = Value::Kind::Reference; return i32(out.ref);
      case kObjectNull: return true;
      case kObjectNullMultiple256: {
        std::uint8_t n = 0;
        if (!u8(n)) return false;
        nulls = n;
        return true;
      }
      case kObjectNullMultiple: {
        std::int32_t n = 0;
        if (!count(n, "null count")) return false;
        nulls = static_cast<std::size_t>(n);
        return true;
      }
      case kMethodCall:
      case kMethodReturn: return fail("remote call records are not supported");
      default: return fail("unknown record type " + std::to_string(type));
    }
  }

  // A record standing for one value (class member or array element). Libraries
  // may come first, and a null run is refused where only one value fits.
  bool valueRecord(std::size_t depth, Value& out, std::size_t* nulls) {
    for (;;) {
      std::uint8_t type = 0;
      if (!u8(type)) return false;
      std::size_t run = 0;
      if (type == kMessageEnd || type == kHeader) return fail("record type " + std::to_string(type) + " out of place");
      if (!record(type, depth, out, run)) return false;
      // A library record fills no value, so the loop goes on to the record that does.
      if (type == kBinaryLibrary) continue;
      const bool isRun = type == kObjectNullMultiple256 || type == kObjectNullMultiple;
      if (isRun) {
        if (!nulls) return fail("a run of nulls outside an array");
        // arrayRecord takes 0 to mean one ordinary value, so an empty run let through would count
        // as an element.
        if (run == 0) return fail("empty run of nulls");
        *nulls = run;
      } else if (nulls) {
        *nulls = 0;
      }
      return true;
    }
  }

  bool classInfo(Object& o, ClassInfo& info) {
    std::int32_t members = 0;
    if (!i32(o.id) || !lpString(info.name) || !count(members, "member count")) return false;
    if (static_cast<std::size_t>(members) > limits_.maxMembers) return fail("too many members");
    // Each name needs at least its length byte, so a count above the bytes left cannot be honest.
    // The test comes before the resize.
    if (static_cast<std::size_t>(members) > left()) return truncated();
    info.memberNames.resize(static_cast<std::size_t>(members));
    for (auto& name : info.memberNames) {
      if (!lpString(name)) return false;
    }
    return true;
  }

  // The type of a member or of array elements, with its extra information.
  bool additionalInfo(std::uint8_t binaryType, PrimitiveType& prim) {
    switch (binaryType) {
      case kPrimitive:
      case kPrimitiveArray: return primitiveType(prim);
      case kSystemClass: {
        std::string name;
        return lpString(name);
      }
      case kClass: {
        std::string name;
        std::int32_t lib = 0;
        return lpString(name) && i32(lib);
      }
      case kString:
      case kObject:
      case kObjectArray:
      case kStringArray: return true;
      default: return fail("bad member type " + std::to_string(binaryType));
    }
  }

  bool memberTypes(std::size_t n, MemberTypes& types) {
    types.known = true;
    types.binaryTypes.resize(n);
    types.primitives.assign(n, PrimitiveType::Boolean);
    // All type codes come first in the stream and the extra information follows in the same order,
    // so the two loops cannot be merged.
    for (auto& t : types.binaryTypes) {
      if (!u8(t)) return false;
      if (t > kPrimitiveArray) return fail("bad member type " + std::to_string(t));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!additionalInfo(types.binaryTypes[i], types.primitives[i])) return false;
    }
    return true;
  }

  bool knownLibrary(std::int32_t id) {
    // The library record has to come before the class that names it, which is why valueRecord
    // accepts libraries ahead of a value.
    if (out_.libraries.count(id)) return true;
    return fail("class refers to unknown library " + std::to_string(id));
  }

  // Reads a class object in two parts: its metadata, either reused from an earlier object or read
  // here, and then its member values. Untyped records leave types.known false, and their members
  // are then all read as full records.
  bool classRecord(std::uint8_t type, std::size_t depth, Value& out) {
    Object o;
    o.kind = Object::Kind::Class;
    std::size_t metaIndex = 0;
    if (type == kClassWithId) {
      std::int32_t metadataId = 0;
      if (!i32(o.id) || !i32(metadataId)) return false;
      const auto it = metaByObject_.find(metadataId);
      if (it == metaByObject_.end())
        return fail("class record refers to unknown metadata " + std::to_string(metadataId));
      metaIndex = it->second;
    } else {
      ClassInfo info;
      if (!classInfo(o, info)) return false;
      MemberTypes types;
      if (type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes) {
        if (!memberTypes(info.memberNames.size(), types)) return false;
      }
      if (type == kClassWithMembers || type == kClassWithMembersAndTypes) {
        if (!i32(info.libraryId) || !knownLibrary(info.libraryId)) return false;
      }
      // classes and types_ grow together, so one index serves both. The metadata is registered
      // before the members are read, so an object nested in this one can already refer to it by
      // id.
      metaIndex = out_.classes.size();
      out_.classes.push_back(std::move(info));
      types_.push_back(std::move(types));
      if (!metaByObject_.emplace(o.id, metaIndex).second) {
        return fail("object id " + std::to_string(o.id) + " used twice");
      }
    }
    o.classInfo = metaIndex;
    const std::size_t n = out_.classes[metaIndex].memberNames.size();
    if (!takeValues(n)) return false;
    // The object stays local until its members are read, so references into o.values hold while
    // nested objects are added to out_.objects.
    o.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Looked up afresh each time: a nested class record may grow types_.
      const MemberTypes& types = types_[metaIndex];
      // A primitive member is stored as bare bytes with no record type in front; other members
      // start with a type byte.
      if (types.known && types.binaryTypes[i] == kPrimitive) {
        const PrimitiveType prim = types.primitives[i];
        if (!primitive(prim, o.values[i])) return false;
      } else if (!valueRecord(depth + 1, o.values[i], nullptr)) {
        return false;
      }
    }
    out.kind = Value::Kind::Reference;
    out.ref = o.id;
    // Added after its members, so nested objects come before their container in out_.objects.
    return addObject(std::move(o));
  }

  bool arrayRecord(std::uint8_t type, std::size_t depth, Value& out) {
    Object o;
    o.kind = Object::Kind::Array;
    std::size_t length = 0;
    std::optional<PrimitiveType> elementPrimitive;
    if (type == kBinaryArray) {
      std::uint8_t arrayType = 0;
      std::int32_t rank = 0;
      if (!i32(o.id) || !u8(arrayType) || !i32(rank)) return false;
      if (arrayType > 5) return fail("bad array type " + std::to_string(arrayType));
      if (rank < 1 || static_cast<std::size_t>(rank) > limits_.maxRank) return fail("bad array rank");
      length = 1;
      for (std::int32_t r = 0; r < rank; ++r) {
        std::int32_t len = 0;
        if (!count(len, "array length")) return false;
        // Dividing first keeps the product from overflowing. With the default maximum of 2097152,
        // sizes 2048 and 1025 fail because 2048 is greater than 2097152 / 1025 = 2046. A zero size
        // makes the whole length 0.
        if (len != 0 && length > limits_.maxValues / static_cast<std::size_t>(len)) return fail("array too large");
        length *= static_cast<std::size_t>(len);
      }
      // Array types 3 to 5 carry one lower bound per dimension. The bounds are read to get past
      // them and are not kept, and neither are the separate dimension sizes: the elements end up
      // in one flat list.
      if (arrayType >= 3) {
        for (std::int32_t r = 0; r < rank; ++r) {
          std::int32_t lower = 0;
          if (!i32(lower)) return false;
        }
      }
      std::uint8_t elementType = 0;
      if (!u8(elementType)) return false;
      if (elementType > kPrimitiveArray) return fail("bad element type " + std::to_string(elementType));
      PrimitiveType prim{};
      if (!additionalInfo(elementType, prim)) return false;
      if (elementType == kPrimitive) elementPrimitive = prim;
    } else {
      std::int32_t len = 0;
      if (!i32(o.id) || !count(len, "array length")) return false;
      length = static_cast<std::size_t>(len);
      if (type == kArraySinglePrimitive) {
        PrimitiveType prim{};
        if (!primitiveType(prim)) return false;
        elementPrimitive = prim;
      }
    }
    // A short null run can stand for many elements, so the bytes left say little about an array of
    // records. This budget is what limits the resize below in that case.
    if (!takeValues(length)) return false;
    // Every primitive takes at least one byte, so the bytes left bound the count.
    if (elementPrimitive && length > left()) return truncated();
    o.values.resize(length);
    for (std::size_t i = 0; i < length;) {
      if (elementPrimitive) {
        if (!primitive(*elementPrimitive, o.values[i])) return false;
        ++i;
        continue;
      }
      std::size_t nulls = 0;
      if (!valueRecord(depth + 1, o.values[i], &nulls)) return false;
      if (nulls == 0) {
        ++i;
        continue;
      }
      // With length 5 and i = 1, a run of 3 covers elements 1 to 3 and moves i to 4, while a run
      // of 5 exceeds the 4 places left and fails.
      if (nulls > length - i) return fail("run of nulls past the end of the array");
      i += nulls;  // the elements are already null
    }
    out.kind = Value::Kind::Reference;
    out.ref = o.id;
    return addObject(std::move(o));
  }

  std::string_view s_;
  // Held by reference, so the limits must outlive the parser. parseStream meets this by finishing
  // the run within its own call.
  const Limits& limits_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
  std::string error_;
  Stream out_;
  std::vector<MemberTypes> types_;                              // parallel to out_.classes
  std::unordered_map<std::int32_t, std::size_t> metaByObject_;  // defining object id -> classes
};

}  // namespace

// The pointer leads into objects, so it stays valid only while that vector is not changed.
const Object* Stream::find(std::int32_t id) const {
  const auto it = index.find(id);
  return it == index.end() ? nullptr : &objects[it->second];
}

// Searches by name in member order and returns the first match. Strings and arrays give nullptr,
// as their classInfo does not name a class of theirs.
const Value* Stream::member(const Object& o, std::string_view name) const {
  if (o.kind != Object::Kind::Class) return nullptr;
  const auto& names = classes[o.classInfo].memberNames;
  for (std::size_t i = 0; i < names.size() && i < o.values.size(); ++i) {
    if (names[i] == name) return &o.values[i];
  }
  return nullptr;
}

float asSingle(const Value& v) {
  // The low 32 bits are the float's bit pattern, so they are copied and not converted: 0x3F800000
  // gives 1.0.
  const auto x = static_cast<std::uint32_t>(v.bits);
  float f;
  std::memcpy(&f, &x, sizeof f);
  return f;
}

double asDouble(const Value& v) {
  double d;
  // Same bit copy over all 64 bits; 0x3FF0000000000000 gives 1.0.
  std::memcpy(&d, &v.bits, sizeof d);
  return d;
}

Result<Stream> parseStream(std::string_view bytes, const Limits& limits) {
  return Parser(bytes, limits).run();
}

}  // namespace tv::nrbf
