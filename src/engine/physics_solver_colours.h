// Colours for the contact solver's blocks: no two blocks of a colour share a
// body the solver moves, so a colour's rows may be solved in any order, or
// side by side, with the same results.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tv {

class BlockColouring {
 public:
  // Each block between two moving bodies, in order, takes the first colour
  // neither holds yet; then each block against a body the solver does not
  // move (the table, a wall, the pusher) one above all its moving body
  // holds, so that the rows holding the pile up and back come last in each
  // pass. `moves` says, per body, whether the solver moves it. Blocks are
  // anything with bodies `a` and `b`. Returns how many colours.
  template <class Block>
  int colour(const std::vector<Block>& blocks, const std::vector<char>& moves) {
    held_.assign(moves.size(), 0);
    top_.assign(moves.size(), -1);
    colours_.resize(blocks.size());
    int count = 0;
    for (const bool fixedLast : {false, true})
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool withFixed = !moves[std::size_t(blocks[i].a)] || !moves[std::size_t(blocks[i].b)];
        if (withFixed != fixedLast) continue;
        const int c = fixedLast ? last(moves, blocks[i].a, blocks[i].b) : take(moves, blocks[i].a, blocks[i].b);
        colours_[i] = c;
        count = std::max(count, c + 1);
      }
    return count;
  }

  int of(std::size_t block) const { return colours_[block]; }

 private:
  static constexpr int kMaskColours = 64;

  int take(const std::vector<char>& moves, int a, int b) {
    const int bodies[2] = {a, b};
    std::uint64_t held = 0;
    int top = -1;
    for (const int body : bodies)
      if (moves[std::size_t(body)]) {
        held |= held_[std::size_t(body)];
        top = std::max(top, top_[std::size_t(body)]);
      }
    // Past the colours a mask holds, one above all either body holds.
    const int c = ~held != 0 ? __builtin_ctzll(~held) : top + 1;
    for (const int body : bodies)
      if (moves[std::size_t(body)]) {
        if (c < kMaskColours) held_[std::size_t(body)] |= std::uint64_t(1) << c;
        top_[std::size_t(body)] = std::max(top_[std::size_t(body)], c);
      }
    return c;
  }

  int last(const std::vector<char>& moves, int a, int b) {
    const int body = moves[std::size_t(a)] ? a : b;
    const int c = top_[std::size_t(body)] + 1;
    if (c < kMaskColours) held_[std::size_t(body)] |= std::uint64_t(1) << c;
    top_[std::size_t(body)] = c;
    return c;
  }

  std::vector<std::uint64_t> held_;  // per body: the colours below kMaskColours it holds
  std::vector<int> top_;             // per body: the highest colour it holds
  std::vector<int> colours_;         // per block
};

}  // namespace tv
