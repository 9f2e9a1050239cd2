#pragma once
// Bullet's quicksort, whose order among equal keys the solver's results
// depend on (the island pass, physics_islands.cpp). Private to the engine.
#include <utility>
#include <vector>

namespace tv {

namespace quicksort_detail {

// What Bullet's quicksort makes of a run of `n` equal keys read through
// `v[k] = p[d * k]`, written to `out`: its partition swaps the run's ends
// inwards, which reverses it, and leaves two halves of n / 2 (the middle
// one in place when n is odd) that it sorts the same way; up to three it
// leaves the reversal. Written out directly, that is one pass instead of a
// partition per level.
template <class T>
void placeEqualRun(const T* p, int d, int n, T*& out) {
  if (n <= 3) {
    for (int k = n - 1; k >= 0; --k) *out++ = p[d * k];
    return;
  }
  const int half = n / 2;
  placeEqualRun(p + d * (n - 1), -d, half, out);
  if (n % 2 == 1) *out++ = p[d * half];
  placeEqualRun(p + d * (half - 1), -d, half, out);
}

template <class T, class Less>
bool allEqual(const T* a, int lo, int hi, const Less& less) {
  const T& first = a[lo];
  if (less(first, a[hi]) || less(a[hi], first)) return false;
  for (int k = lo + 1; k < hi; ++k)
    if (less(first, a[k]) || less(a[k], first)) return false;
  return true;
}

template <class T, class Less>
void sort(T* a, int lo, int hi, const Less& less, std::vector<T>& scratch) {
  // A pushed pile is nearly one island: most of the sort's work is on runs
  // of one key, whose outcome depends on their length alone.
  if (allEqual(a, lo, hi, less)) {
    scratch.assign(a + lo, a + hi + 1);
    T* out = a + lo;
    placeEqualRun(scratch.data(), 1, hi - lo + 1, out);
    return;
  }
  int i = lo;
  int j = hi;
  const T x = a[(lo + hi) / 2];
  do {
    while (less(a[i], x)) ++i;
    while (less(x, a[j])) --j;
    if (i <= j) {
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) sort(a, lo, j, less, scratch);
  if (i < hi) sort(a, i, hi, less, scratch);
}

}  // namespace quicksort_detail

// The same partition and recursion as Bullet's btAlignedObjectArray
// quickSort, on any element type, so the same input comes out in the same
// order. `scratch` is the caller's, so a sort run every substep reuses its
// storage.
template <class T, class Less>
void bulletQuickSort(std::vector<T>& a, const Less& less, std::vector<T>& scratch) {
  if (a.size() < 2) return;
  quicksort_detail::sort(a.data(), 0, int(a.size()) - 1, less, scratch);
}

}  // namespace tv
