/*
 * Converts 32-bit floats to and from text through to_chars and from_chars, which ignore the
 * locale. Writing offers a seven-digit form and a shortest form. Reading depends on a helper that
 * examines the digits themselves when the library reports only that a number is out of range.
 */
#include "persistence/float_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tv {

namespace {

std::string toChars(auto value, auto... format) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, format...);
  return std::string(buf, r.ptr);
}

// Decimal exponent of the leading significant digit, clamped; enough to tell an
// underflow from an overflow once the exact parse has reported "out of range".
long long decimalMagnitude(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t intStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::string_view intPart = text.substr(intStart, i - intStart);
  std::string_view fracPart;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    fracPart = text.substr(fracStart, i - fracStart);
  }
  // Counted from the digits: "12.5" gives 1, and "0.004" has two zeros after the point and gives
  // -3. An exponent is added afterwards, so "0.004e5" gives 2.
  long long magnitude = 0;
  const std::size_t lead = intPart.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    magnitude = static_cast<long long>(intPart.size() - lead) - 1;
  } else {
    const std::size_t k = fracPart.find_first_not_of('0');
    // All digits are zero, so there is no leading digit; the lowest int stands for "smaller than
    // anything".
    if (k == std::string_view::npos) return std::numeric_limits<int>::min();
    magnitude = -static_cast<long long>(k) - 1;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Further digits are skipped once the exponent reaches a billion, so a very long one cannot
      // overflow; its sign still decides.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

std::string formatFloatSave(float value) {
  if (std::isnan(value)) return "0";
  // Keeps the sign: negative infinity becomes the lowest finite float.
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
  return toChars(static_cast<double>(value), std::chars_format::general, 7);
}

std::string formatFloatShortest(float value) {
  if (value == 0.0f && std::signbit(value)) return "-0.0";
  return toChars(value);
}

std::optional<float> parseFloatText(std::string_view text) {
  float value = 0.0f;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) return value;
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  const bool negative = !text.empty() && text.front() == '-';
  // Out of range covers both ends: "1e-60" has magnitude -60 and becomes zero, "1e60" has 60 and
  // gives nothing.
  if (decimalMagnitude(text) < 0) return negative ? -0.0f : 0.0f;
  return std::nullopt;
}

}  // namespace tv
