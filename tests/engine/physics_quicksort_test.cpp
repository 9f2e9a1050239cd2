#include "engine/physics_quicksort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tv {
namespace {

struct Item {
  int key;
  int place;  // where it stood before the sort: tells equal keys apart
  bool operator==(const Item&) const = default;
};

bool byKey(const Item& x, const Item& y) {
  return x.key < y.key;
}

// Bullet's quicksort as it stands, partition by partition.
void reference(std::vector<Item>& a, int lo, int hi) {
  int i = lo;
  int j = hi;
  const Item x = a[std::size_t((lo + hi) / 2)];
  do {
    while (byKey(a[std::size_t(i)], x)) ++i;
    while (byKey(x, a[std::size_t(j)])) --j;
    if (i <= j) {
      std::swap(a[std::size_t(i)], a[std::size_t(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) reference(a, lo, j);
  if (i < hi) reference(a, i, hi);
}

std::vector<Item> items(const std::vector<int>& keys) {
  std::vector<Item> a;
  for (std::size_t i = 0; i < keys.size(); ++i) a.push_back({keys[i], int(i)});
  return a;
}

void expectSameOrder(const std::vector<int>& keys, const std::string& what) {
  std::vector<Item> expected = items(keys);
  if (expected.size() > 1) reference(expected, 0, int(expected.size()) - 1);
  std::vector<Item> got = items(keys);
  std::vector<Item> scratch;
  bulletQuickSort(got, byKey, scratch);
  ASSERT_EQ(got, expected) << what << ", " << keys.size() << " keys";
}

// Keys drawn from `distinct` values, the first of them `dominant` times as
// likely as each other one: a pile's islands, one large and a few small.
std::vector<int> drawn(std::mt19937& rng, int n, int distinct, int dominant) {
  std::uniform_int_distribution<int> pick(0, distinct - 1 + dominant - 1);
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) keys.push_back(std::max(0, pick(rng) - (dominant - 1)) * 7);
  return keys;
}

TEST(PhysicsQuicksort, RunsOfOneKeyComeOutInBulletsOrder) {
  for (int n = 0; n <= 70; ++n) expectSameOrder(std::vector<int>(std::size_t(n), 3), "one key");
  for (int n : {255, 256, 1000, 4097}) expectSameOrder(std::vector<int>(std::size_t(n), 3), "one key");
}

TEST(PhysicsQuicksort, MixedKeysComeOutInBulletsOrder) {
  std::mt19937 rng(7);
  struct Case {
    const char* what;
    int distinct, dominant;
  };
  const Case cases[] = {
      {"two keys", 2, 1},
      {"one large island and small ones", 6, 40},
      {"many islands", 30, 1},
      {"distinct", 1 << 20, 1},
  };
  for (const Case& c : cases)
    for (int n : {2, 3, 5, 17, 64, 333, 4400}) expectSameOrder(drawn(rng, n, c.distinct, c.dominant), c.what);
  // Sorted and reversed runs, and one stray key inside a long run.
  std::vector<int> rising, falling, stray(2000, 5);
  for (int i = 0; i < 500; ++i) {
    rising.push_back(i / 50);
    falling.push_back((499 - i) / 50);
  }
  stray[1234] = 4;
  expectSameOrder(rising, "rising");
  expectSameOrder(falling, "falling");
  expectSameOrder(stray, "a stray key");
}

}  // namespace
}  // namespace tv
