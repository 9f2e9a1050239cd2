#pragma once

// Helpers shared by the persistence tests: the fixture files and a JSON reader for
// their sidecars that turns every non-integer number straight into a 32-bit float,
// so float expectations compare bit for bit.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tv::testing {

using FloatJson =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

inline std::filesystem::path dataDir() {
  return std::filesystem::path(TILLVANE_TEST_DATA);
}

inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline FloatJson readSidecar(const std::filesystem::path& p) {
  return FloatJson::parse(readBytes(p));
}

// The sidecars of one fixture folder (NAME.json, not NAME.plain.json), sorted.
inline std::vector<std::filesystem::path> sidecars(const std::string& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dataDir() / folder)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".json" && name.find(".plain.") == std::string::npos) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::uint32_t bitsOf(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// An expected float: integers in the sidecars stand for the float of that value.
inline float expectedFloat(const FloatJson& j) {
  if (j.is_number_float()) return j.get<float>();
  return static_cast<float>(j.get<std::int64_t>());
}

inline void expectSame(const FloatJson& expected, float actual, const std::string& what) {
  EXPECT_EQ(bitsOf(expectedFloat(expected)), bitsOf(actual))
      << what << ": expected " << expected.dump() << ", got " << actual;
}
inline void expectSame(const FloatJson& expected, std::int32_t actual, const std::string& what) {
  EXPECT_EQ(expected.get<std::int64_t>(), actual) << what;
}
inline void expectSame(const FloatJson& expected, std::int64_t actual, const std::string& what) {
  EXPECT_EQ(expected.get<std::int64_t>(), actual) << what;
}
inline void expectSame(const FloatJson& expected, bool actual, const std::string& what) {
  EXPECT_EQ(expected.get<bool>(), actual) << what;
}
inline void expectSame(const FloatJson& expected, const std::optional<std::string>& actual, const std::string& what) {
  if (expected.is_null()) {
    EXPECT_FALSE(actual.has_value()) << what << " should be null";
  } else {
    ASSERT_TRUE(actual.has_value()) << what << " should be " << expected.dump();
    EXPECT_EQ(expected.get<std::string>(), *actual) << what;
  }
}

}  // namespace tv::testing
