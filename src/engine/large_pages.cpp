#include "engine/large_pages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define TV_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TV_OWN_ALLOCATOR 1
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(__ANDROID__) && !defined(TV_OWN_ALLOCATOR)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define TV_LARGE_PAGES 1
#endif

namespace tv {

#if defined(TV_LARGE_PAGES)

LargePages preferLargePages(std::size_t bytes) {
  constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
  // glibc's largest threshold for mapping a block apart: the solver's rows
  // and Bullet's pools fall below it, so they land in the advised heap.
  constexpr int kMostOnHeap = 32 << 20;
  if (bytes < 2 * kLarge) return {0, "too little asked"};
  if (mallopt(M_MMAP_THRESHOLD, kMostOnHeap) == 0 || mallopt(M_TRIM_THRESHOLD, int(bytes)) == 0 ||
      mallopt(M_TOP_PAD, int(bytes)) == 0)
    return {0, "the allocator refused its settings"};
  // A block bigger than the heap's free top, taken and given back, grows the
  // heap by it and the pad; the trim threshold keeps that top from being
  // handed back to the kernel.
  auto* const start = static_cast<char*>(sbrk(0));
  void* const grow = std::malloc(std::size_t(kMostOnHeap / 2));
  if (grow == nullptr) return {0, "the heap could not grow"};
  std::free(grow);
  auto* const top = static_cast<char*>(sbrk(0));
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(top) & ~(kLarge - 1);
  if (start == reinterpret_cast<char*>(-1) || to <= from) return {0, "the heap did not grow in place"};
  if (madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0)
    return {0, "the kernel has no large pages to give"};
  return {std::size_t(to - from), ""};
}

#else

LargePages preferLargePages(std::size_t) {
  return {0, "not on this platform"};
}

#endif

}  // namespace tv
