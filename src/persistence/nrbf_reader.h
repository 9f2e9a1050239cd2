#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/result.h"

namespace tv::nrbf {

// A reader of the binary object-serialisation stream the legacy save was written
// in. It decodes the records into a table of objects keyed by id and leaves the
// meaning of the objects to the caller. Every length, count and id read from the
// stream is checked against the bytes left and the limits below before use, so a
// damaged or hostile stream gives a failure, never a crash or an unbounded
// allocation.

enum class PrimitiveType : std::uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
};

// A member value or an array element: null, a primitive held inline, or a
// reference to an object of the stream (objects written inline are referenced the
// same way as objects written elsewhere).
struct Value {
  enum class Kind : std::uint8_t { Null, Primitive, Reference };

  Kind kind = Kind::Null;
  PrimitiveType type = PrimitiveType::Boolean;  // for Primitive
  std::int32_t ref = 0;                         // for Reference
  // For Primitive: the value's little-endian bytes zero-extended (a Char is its
  // code point, a Decimal the index of its text in Stream::decimals).
  std::uint64_t bits = 0;
};

struct ClassInfo {
  std::string name;
  std::int32_t libraryId = -1;  // -1 for system classes
  std::vector<std::string> memberNames;
};

struct Object {
  enum class Kind : std::uint8_t { Class, String, Array };

  Kind kind = Kind::Class;
  std::int32_t id = 0;
  std::size_t classInfo = 0;  // index into Stream::classes, for Class
  std::string text;           // for String
  std::vector<Value> values;  // class member values in member order, or array elements
};

struct Stream {
  std::int32_t rootId = 0;
  std::vector<ClassInfo> classes;
  std::vector<Object> objects;
  std::unordered_map<std::int32_t, std::string> libraries;
  std::vector<std::string> decimals;

  const Object* find(std::int32_t id) const;
  const ClassInfo& classOf(const Object& o) const { return classes[o.classInfo]; }
  // The value of a class object's member by name; null when there is no such member.
  const Value* member(const Object& o, std::string_view name) const;

  std::unordered_map<std::int32_t, std::size_t> index;  // object id -> objects
};

struct Limits {
  std::size_t maxObjects = std::size_t{1} << 20;
  std::size_t maxValues = std::size_t{1} << 21;  // member values and array elements together
  std::size_t maxMembers = 4096;                 // per class
  std::size_t maxRank = 32;
  std::size_t maxDepth = 64;  // objects written inside objects
};

Result<Stream> parseStream(std::string_view bytes, const Limits& limits = {});

// The value as a float or double, for the caller that checked the type.
float asSingle(const Value& v);
double asDouble(const Value& v);

}  // namespace tv::nrbf
