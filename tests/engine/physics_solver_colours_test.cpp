// The solver's colours: two blocks of a colour never share a body the solver
// moves (their rows are solved side by side, and one lane's velocity change
// would overwrite the other's), whatever the number of blocks on one body.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "engine/physics_solver_colours.h"

namespace tv {
namespace {

struct Block {
  int a, b;
};

// Blocks of a colour that share a moving body, and blocks against a body the
// solver does not move coloured before one of their moving body's others,
// as "block i and block j".
std::vector<std::pair<int, int>> clashes(const BlockColouring& c, const std::vector<Block>& blocks,
                                         const std::vector<char>& moves) {
  std::vector<std::pair<int, int>> out;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t j = i + 1; j < blocks.size(); ++j) {
      auto fixed = [&](std::size_t k) { return !moves[std::size_t(blocks[k].a)] || !moves[std::size_t(blocks[k].b)]; };
      for (const int x : {blocks[i].a, blocks[i].b})
        for (const int y : {blocks[j].a, blocks[j].b}) {
          if (x != y || !moves[std::size_t(x)]) continue;
          const bool early = fixed(i) != fixed(j) && (fixed(i) ? c.of(i) < c.of(j) : c.of(j) < c.of(i));
          if (c.of(i) == c.of(j) || early) out.emplace_back(int(i), int(j));
        }
    }
  return out;
}

TEST(BlockColouring, NoColourHoldsTwoBlocksOfAMovingBody) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    std::vector<char> moves;
    int colours;  // how many the first-free rule gives
  };
  std::vector<Case> cases;
  {
    // Body 0 fixed (the table): it joins no colour.
    Case c{"every coin on the table, none touching another", {}, std::vector<char>(41, 1), 1};
    c.moves[0] = 0;
    for (int i = 1; i <= 40; ++i) c.blocks.push_back({0, i});
    cases.push_back(c);
  }
  {
    // Each coin's rows against the table after those against its neighbours.
    Case c{"a row of coins on the table, each touching the next", {}, std::vector<char>(21, 1), 3};
    c.moves[0] = 0;
    for (int i = 1; i <= 20; ++i) c.blocks.push_back({0, i});
    for (int i = 1; i < 20; ++i) c.blocks.push_back({i, i + 1});
    cases.push_back(c);
  }
  {
    Case c{"a row of coins, each touching the next", {}, std::vector<char>(20, 1), 2};
    for (int i = 0; i + 1 < 20; ++i) c.blocks.push_back({i, i + 1});
    cases.push_back(c);
  }
  {
    // Past the colours a body's mask holds, and then blocks between the
    // coins, whose colours must miss both sides' colours beyond it.
    Case c{"130 coins on one loose slab, then each touching the next", {}, std::vector<char>(131, 1), 131};
    for (int i = 1; i <= 130; ++i) c.blocks.push_back({0, i});
    for (int i = 1; i < 130; ++i) c.blocks.push_back({i, i + 1});
    c.blocks.push_back({0, 1});  // a second manifold of the same pair
    cases.push_back(c);
  }
  {
    // Body 0 holds colours 0-31, body 1 colours 32-63 (each of its blocks
    // meets a body holding 0-31 already): the block between them takes one
    // above both.
    Case c{"two bodies holding the mask's colours between them", {}, std::vector<char>(2000, 1), 65};
    int fresh = 34;
    for (int k = 0; k < 32; ++k)
      for (int i = 0; i < 32; ++i) c.blocks.push_back({2 + k, fresh++});
    for (int k = 0; k < 32; ++k) c.blocks.push_back({1, 2 + k});
    for (int i = 0; i < 32; ++i) c.blocks.push_back({0, fresh++});
    c.blocks.push_back({0, 1});
    cases.push_back(c);
  }
  {
    Case c{"a random pile, a few bodies fixed", {}, std::vector<char>(300, 1), -1};
    std::mt19937 r(7);
    for (int i = 0; i < 300; i += 37) c.moves[std::size_t(i)] = 0;
    std::uniform_int_distribution<int> body(0, 299), heavy(0, 4);
    for (int i = 0; i < 3000; ++i) c.blocks.push_back({heavy(r) == 0 ? 5 : body(r), body(r)});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    BlockColouring colouring;
    const int colours = colouring.colour(c.blocks, c.moves);
    EXPECT_TRUE(clashes(colouring, c.blocks, c.moves).empty()) << c.what;
    if (c.colours >= 0) {
      EXPECT_EQ(colours, c.colours) << c.what;
    }
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      EXPECT_GE(colouring.of(i), 0) << c.what;
      EXPECT_LT(colouring.of(i), colours) << c.what;
    }
  }
}

}  // namespace
}  // namespace tv
