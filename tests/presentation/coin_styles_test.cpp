// Coin kinds are told apart at table size: kinds whose rims match differ
// clearly in colour, kinds with different rims a little less, the marks are all different,
// and the table's coins take the table of styles the legend draws from.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "presentation/coin_styles.h"
#include "presentation/meshes.h"

namespace tv {
namespace {

struct Rgb {
  float r, g, b;
};
Rgb rgbOf(int c) {
  return {float(c >> 16 & 255), float(c >> 8 & 255), float(c & 255)};
}

TEST(CoinStyles, KindsDifferInColourTheMoreWhereTheirRimsMatch) {
  // A weighted distance in RGB: near enough to how far apart two paints look.
  auto apart = [](Rgb a, Rgb b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(2 * dr * dr + 4 * dg * dg + 3 * db * db);
  };
  for (std::size_t i = 0; i < kCoinStyles.size(); ++i)
    for (std::size_t j = i + 1; j < kCoinStyles.size(); ++j) {
      const CoinStyle &a = kCoinStyles[i], &b = kCoinStyles[j];
      // A different rim tells them apart as well, so their faces may be nearer.
      const float least = a.rim == b.rim ? 140.0f : 90.0f;
      EXPECT_GT(apart(rgbOf(a.colour), rgbOf(b.colour)), least) << a.mesh << " and " << b.mesh << " look alike";
    }
}

TEST(CoinStyles, EveryKindHasItsOwnMarkAndTheTableDrawsIt) {
  MeshLibrary lib;
  std::set<int> marks;
  for (const CoinStyle& s : kCoinStyles) {
    SCOPED_TRACE(s.mesh);
    EXPECT_TRUE(marks.insert(s.mark).second) << "a mark used twice";
    EXPECT_EQ(s.rim, rimOfMark(s.mark));
    const Look* look = lib.look(s.mesh);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(int(look->decal), s.mark);
    EXPECT_NEAR(look->tint.r, float(s.colour >> 16 & 255) / 255.0f, 0.02f);
    EXPECT_EQ(coinStyle(s.mesh), &s);
  }
  EXPECT_EQ(coinStyle("coin_giant"), nullptr);
}

}  // namespace
}  // namespace tv
