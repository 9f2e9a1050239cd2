#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tv {

// A parsed JSON value. Numbers keep their text as written, so a 64-bit integer or
// a float is converted once, straight from its text, by whoever knows its type.
struct JsonValue {
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;               // a number's text, or a string's decoded UTF-8
  std::vector<JsonValue> items;   // array elements, or object member values
  std::vector<std::string> keys;  // object member names, parallel to items

  bool isNull() const { return kind == Kind::Null; }
  // The last member of that name (a later duplicate overrides an earlier one).
  const JsonValue* find(std::string_view key) const;
};

// Bounds that keep a hostile document from exhausting the stack or the memory.
struct JsonLimits {
  std::size_t maxDepth = 64;
  std::size_t maxValues = std::size_t{1} << 21;
};

// Accepts standard JSON with optional whitespace and a leading byte-order mark.
// Any malformed input gives a failure naming the byte offset; nothing is thrown.
Result<JsonValue> parseJson(std::string_view text, const JsonLimits& limits = {});

// Appends a JSON string in the save documents' form: backslash before '"', '\' and
// '/', the short escapes for backspace, tab, line feed, form feed and carriage
// return, \u00XX for the other control characters, everything else raw.
void appendJsonString(std::string& out, std::string_view s);

// Compact form without whitespace; numbers keep their original text.
std::string serializeJson(const JsonValue& value);

}  // namespace tv
