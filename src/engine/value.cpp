/*
 * Turns console values into JSON text and console words into typed values. Printing picks a
 * conversion by the alternative the value holds and hands text and floating-point numbers to the
 * free functions here. Parsing is strict: a numeric word must be consumed whole, so "12x" gives
 * nothing rather than 12.
 */
#include "engine/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tv {

std::string jsonEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  // Bytes are taken as unsigned: as a signed char, a UTF-8 byte such as 0xC3 would be negative,
  // pass the `< 0x20` test and be escaped.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string formatFloat(float f) {
  if (!std::isfinite(f)) return "null";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string formatDouble(double d) {
  if (!std::isfinite(d)) return "null";
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string Value::toJson() const {
  struct Visitor {
    bool f32;
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    // A float is stored widened, so it is narrowed again before printing: 0.1f gives "0.1" here,
    // where the double would give "0.10000000149011612".
    std::string operator()(double d) const { return f32 ? formatFloat(static_cast<float>(d)) : formatDouble(d); }
    std::string operator()(const std::string& s) const { return jsonEscape(s); }
  };
  return std::visit(Visitor{isFloat32}, v);
}

std::optional<std::int64_t> parseInt(const std::string& s) {
  std::int64_t out = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

std::optional<double> parseNumber(const std::string& s) {
  double out = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars accepts "inf" and "nan" as numbers, hence the extra finite test.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

std::optional<bool> parseBool(const std::string& s) {
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  return std::nullopt;
}

}  // namespace tv
