#pragma once
// The heap on the kernel's 2 MiB pages, where it hands them out on request.
// A step of a big pile reads bodies, manifolds and solver rows scattered
// over tens of megabytes; on 4 KiB pages most of those reads also miss the
// address cache, and a miss costs twice the walk inside a virtual machine.
#include <cstddef>

namespace tv {

struct LargePages {
  std::size_t advised = 0;            // bytes of heap asked to be backed by large pages
  const char* why = "not asked for";  // when none: why not
};

// Call first thing in main, before the world is built: what is allocated
// before it stays on small pages. Reserves `bytes` of address space at the
// heap's top (touched pages alone take memory) and keeps blocks up to the
// allocator's largest heap block on the heap instead of mapping them apart.
// Linux with glibc only; elsewhere it does nothing and says why.
LargePages preferLargePages(std::size_t bytes = std::size_t(256) << 20);

}  // namespace tv
