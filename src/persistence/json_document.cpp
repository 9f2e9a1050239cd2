/*
 * Turns JSON text into a tree of JsonValue nodes and writes such a tree back as compact text.
 * Parsing is recursive descent over a view of the input: the parse methods share one byte
 * position, append into the node they are given, and return false once an error is recorded, so a
 * failure unwinds through the callers to run, which makes it a failed Result. Writing walks the
 * tree recursively and appends to a single string. Because numbers are held as their source text,
 * they pass through both directions without rounding.
 */
#include "persistence/json_document.h"

#include <utility>

namespace tv {

const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  // The test comes before the decrement, so the unsigned index cannot wrap: two keys are visited
  // as 1, then 0, and an empty object ends at once. The pointer returned leads into items, so
  // adding or erasing members can invalidate it.
  for (std::size_t i = keys.size(); i-- > 0;) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

namespace {

// Good for one run: position, value count and error are not reset. It keeps a view of the text and
// a reference to the limits, so both must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const JsonLimits& limits) : s_(text), limits_(limits) {}

  Result<JsonValue> run() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    JsonValue root;
    if (!parseValue(root, 0)) return Result<JsonValue>::failure(error_);
    skipSpace();
    // Whatever follows the root value besides whitespace is refused. For "{} x" the object ends at
    // 2, the space is skipped, and the error names byte 3.
    if (pos_ != s_.size()) {
      fail("unexpected content after the document");
      return Result<JsonValue>::failure(error_);
    }
    return Result<JsonValue>::success(std::move(root));
  }

 private:
  // Keeps the first error, since that one names the byte where parsing went wrong. The constant
  // false lets a caller record the reason and give up in one return statement.
  bool fail(std::string_view what) {
    if (error_.empty()) error_ = "not JSON: " + std::string(what) + " at byte " + std::to_string(pos_);
    return false;
  }

  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool consume(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Compares just the letters of the word. In "truex" this succeeds, and the leftover "x" is
  // refused by the caller, which wants a comma, a closing bracket or the end of the text.
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return fail("bad literal");
    pos_ += word.size();
    return true;
  }

  bool parseValue(JsonValue& out, std::size_t depth) {
    // The root has depth 0, so a limit of 64 admits depths 0 to 63. Checking before descending is
    // what bounds the recursion of parseObject and parseArray.
    if (depth >= limits_.maxDepth) return fail("nesting too deep");
    // Containers and scalars both count, member names do not. A document with exactly maxValues
    // values still passes.
    if (++values_ > limits_.maxValues) return fail("too many values");
    skipSpace();
    if (pos_ >= s_.size()) return fail("unexpected end");
    switch (s_[pos_]) {
      case '{': return parseObject(out, depth);
      case '[': return parseArray(out, depth);
      case '"': out.kind = JsonValue::Kind::String; return parseString(out.text);
      case 't':
        out.kind = JsonValue::Kind::Bool;
        out.boolean = true;
        return literal("true");
      case 'f':
        out.kind = JsonValue::Kind::Bool;
        out.boolean = false;
        return literal("false");
      case 'n': out.kind = JsonValue::Kind::Null; return literal("null");
      // Any other character lands here as well, so a stray "]" or letter is reported as a bad
      // number.
      default: out.kind = JsonValue::Kind::Number; return parseNumber(out.text);
    }
  }

  bool parseObject(JsonValue& out, std::size_t depth) {
    out.kind = JsonValue::Kind::Object;
    ++pos_;
    skipSpace();
    // The empty object is handled before the loop because after a comma the loop insists on a
    // name, which makes {"a":1,} an error.
    if (consume('}')) return true;
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return fail("expected a member name");
      std::string key;
      if (!parseString(key)) return false;
      skipSpace();
      if (!consume(':')) return fail("expected ':'");
      JsonValue value;
      if (!parseValue(value, depth + 1)) return false;
      // Name and value are added together, after the value has parsed, so keys and items stay the
      // same length. Duplicates are all kept; find decides which one counts.
      out.keys.push_back(std::move(key));
      out.items.push_back(std::move(value));
      skipSpace();
      if (consume('}')) return true;
      if (!consume(',')) return fail("expected ',' or '}'");
    }
  }

  bool parseArray(JsonValue& out, std::size_t depth) {
    out.kind = JsonValue::Kind::Array;
    ++pos_;
    skipSpace();
    if (consume(']')) return true;
    for (;;) {
      JsonValue value;
      if (!parseValue(value, depth + 1)) return false;
      out.items.push_back(std::move(value));
      skipSpace();
      if (consume(']')) return true;
      if (!consume(',')) return fail("expected ',' or ']'");
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool parseNumber(std::string& out) {
    const std::size_t start = pos_;
    consume('-');
    if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("bad number");
    // A leading zero stands alone: "01" yields the number "0" and leaves "1" for the caller to
    // refuse.
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
    }
    if (consume('.')) {
      if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("bad number");
      while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      // Takes at most one sign. In "1e+-5" the plus is consumed, and the minus then fails the
      // digit check.
      if (!consume('+')) consume('-');
      if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("bad number");
      while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
    }
    out.assign(s_.substr(start, pos_ - start));
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool readHex4(unsigned& out) {
    if (s_.size() - pos_ < 4) return fail("bad \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(s_[pos_ + i]);
      if (d < 0) return fail("bad \\u escape");
      out = out * 16 + static_cast<unsigned>(d);
    }
    // Moves on after all four digits have been checked, so an error points at the first digit of
    // the escape.
    pos_ += 4;
    return true;
  }

  // Splits a code point into six-bit groups behind a length-marking lead byte. For 0x20AC the
  // three-byte branch gives 0xE0|2, 0x80|2 and 0x80|0x2C, that is E2 82 AC.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool parseEscape(std::string& out) {
    if (pos_ >= s_.size()) return fail("unterminated string");
    const char c = s_[pos_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      // Steps back so that the error names the offending character instead of the one after it.
      default: --pos_; return fail("bad escape");
    }
    unsigned cp = 0;
    if (!readHex4(cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
      const std::size_t save = pos_;
      pos_ += 2;
      unsigned low = 0;
      if (!readHex4(low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      pos_ = save;  // not a pair: the next escape stands on its own
    }
    // A lone surrogate has no UTF-8 form.
    appendUtf8(out, (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp);
    return true;
  }

  // Appends without clearing, so callers must pass an empty string. Stretches without escapes are
  // copied in one go.
  bool parseString(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      const std::size_t run = pos_;
      while (pos_ < s_.size() && s_[pos_] != '"' && s_[pos_] != '\\') ++pos_;
      out.append(s_.substr(run, pos_ - run));
      if (pos_ >= s_.size()) return fail("unterminated string");
      // Steps past the quote or the backslash alike, so parseEscape starts on the character after
      // the backslash.
      if (s_[pos_++] == '"') return true;
      if (!parseEscape(out)) return false;
    }
  }

  std::string_view s_;
  const JsonLimits& limits_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
  std::string error_;
};

void serializeInto(std::string& out, const JsonValue& v) {
  switch (v.kind) {
    case JsonValue::Kind::Null: out += "null"; return;
    case JsonValue::Kind::Bool: out += v.boolean ? "true" : "false"; return;
    case JsonValue::Kind::Number: out += v.text; return;
    case JsonValue::Kind::String: appendJsonString(out, v.text); return;
    case JsonValue::Kind::Array:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += ',';
        serializeInto(out, v.items[i]);
      }
      out += ']';
      return;
    case JsonValue::Kind::Object:
      out += '{';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += ',';
        appendJsonString(out, v.keys[i]);
        out += ':';
        serializeInto(out, v.items[i]);
      }
      out += '}';
      return;
  }
}

}  // namespace

Result<JsonValue> parseJson(std::string_view text, const JsonLimits& limits) {
  return Parser(text, limits).run();
}

void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string serializeJson(const JsonValue& value) {
  std::string out;
  serializeInto(out, value);
  return out;
}

}  // namespace tv
