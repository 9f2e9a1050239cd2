#pragma once
// How each coin kind looks, written once: the table's coins (meshes.cpp) and
// the coins panel's legend (the HUD) draw from this table, so the legend shows
// the coins as they lie on the table. Kinds are told apart by three things at
// table size: the face's colour, the embossed mark, and the rim (gold on the
// event coins, silver on the experience coins, the face's own colour on the
// plain coin; the renderer tints the rim from the mark's group).
#include <array>

#include "presentation/meshes.h"

namespace tv {

enum class CoinRim { Plain, Gold, Silver };

struct CoinStyle {
  const char* mesh;  // the visual.mesh of the kind's pieces
  int colour;        // the face, 0xRRGGBB
  int mark;          // CoinMark
  CoinRim rim;
};

// The rim's group follows the mark: the plain coin's wheat, the event coins'
// pictures, the experience coins' numbers (kMark5 and after).
constexpr CoinRim rimOfMark(int mark) {
  return mark == kMarkWheat ? CoinRim::Plain : mark >= kMark5 ? CoinRim::Silver : CoinRim::Gold;
}

inline constexpr std::array<CoinStyle, 12> kCoinStyles{{
    {"coin_Coin", 0xf5c542, kMarkWheat, rimOfMark(kMarkWheat)},
    {"coin_CoinShower", 0x5fb4ff, kMarkShower, rimOfMark(kMarkShower)},
    {"coin_CoinGS", 0xff8a2a, kMarkBurst, rimOfMark(kMarkBurst)},
    {"coin_CoinCombine", 0x52c84a, kMarkHarvester, rimOfMark(kMarkHarvester)},
    {"coin_CoinWall", 0xd2452f, kMarkBricks, rimOfMark(kMarkBricks)},
    {"coin_CoinGift", 0xf25fae, kMarkGift, rimOfMark(kMarkGift)},
    {"coin_CoinTornado", 0x9a7be8, kMarkTornado, rimOfMark(kMarkTornado)},
    {"coin_Coin5xp", 0xd9955a, kMark5, rimOfMark(kMark5)},
    {"coin_Coin10xp", 0xd0d6de, kMark10, rimOfMark(kMark10)},
    {"coin_Coin20xp", 0x5fd6c8, kMark20, rimOfMark(kMark20)},
    // Dark blue and near-black: apart from the tornado's violet and the
    // wall's red, which their lighter old colours came close to.
    {"coin_Coin50xp", 0x2f4fb8, kMark50, rimOfMark(kMark50)},
    {"coin_Coin100xp", 0x3a3340, kMark100, rimOfMark(kMark100)},
}};

// Rim colours, linear 0..1 before the shader's lighting.
inline constexpr float kRimGold[3] = {1.0f, 0.78f, 0.25f};
inline constexpr float kRimSilver[3] = {0.92f, 0.94f, 0.98f};

const CoinStyle* coinStyle(const char* mesh);

}  // namespace tv
