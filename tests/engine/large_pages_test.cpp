#include "engine/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The flags of the mapping that holds `p`, from the kernel's own account.
std::string vmFlagsAt(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}

// What the solver and Bullet's pools allocate, megabytes at a time, must land
// in the advised heap, not in a mapping of its own beside it (small blocks
// may still reuse room freed below it before the call).
TEST(LargePages, BigBlocksAfterTheCallLieInTheAdvisedHeap) {
  const tv::LargePages pages = tv::preferLargePages(std::size_t(64) << 20);
  if (pages.advised == 0) GTEST_SKIP() << "no large pages here: " << pages.why;
  EXPECT_GE(pages.advised, std::size_t(60) << 20);
  for (const std::size_t bytes : {std::size_t(4) << 20, std::size_t(24) << 20}) {
    const std::unique_ptr<char[]> block(new char[bytes]);
    block[0] = block[bytes - 1] = 1;
    // Its last byte: the first 2 MiB above the heap's old top may lie below
    // the first whole large page, which is where the advice begins.
    const std::string flags = vmFlagsAt(block.get() + bytes - 1);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << bytes << " bytes: " << flags;
  }
}

}  // namespace
