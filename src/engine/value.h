#pragma once
// A loosely typed value for the console: what `get` prints and what `set` and
// `call` accept.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tv {

struct Value {
  std::variant<std::monostate, bool, std::int64_t, double, std::string> v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(int i) : v(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v(i) {}
  Value(float f) : v(static_cast<double>(f)), isFloat32(true) {}
  Value(double d) : v(d) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(const char* s) : v(std::string(s)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v); }
  // Prints as a JSON literal; a 32-bit float prints so that it reads back to the same float.
  std::string toJson() const;
  bool isFloat32 = false;
};

std::string jsonEscape(const std::string& s);
std::string formatFloat(float f);  // shortest form that reads back as the same float
std::string formatDouble(double d);

// Parsing console words into typed values; nullopt on a bad value.
std::optional<std::int64_t> parseInt(const std::string& s);
std::optional<double> parseNumber(const std::string& s);
std::optional<bool> parseBool(const std::string& s);

}  // namespace tv
