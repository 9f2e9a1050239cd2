#pragma once
// The 31 piece kinds: tag, template (saved) name, and what the scan counts.
#include <array>
#include <string_view>

namespace tv {

struct PieceKind {
  std::string_view tag;
  std::string_view templateName;  // "Prefabs/" + this creates the piece; also its saved name
  bool special;                   // counted as a special coin
  bool coin;                      // counted in CoinsOnTable (normal or special coin)
  int prizeKind;                  // 0-5 for prizes, -1 otherwise
  int prizeTier;                  // 1-3 for prizes, 0 otherwise
};

// In scan order, which is also the order of the table save's records.
inline constexpr std::array<PieceKind, 31> kPieceKinds{{
    {"Coin", "Coin", false, true, -1, 0},
    {"CoinShower", "CoinShower", true, true, -1, 0},
    {"CoinGiant", "CoinGiant", false, false, -1, 0},
    {"CoinGS", "CoinGS", true, true, -1, 0},
    {"CoinCombine", "CoinCombine", true, true, -1, 0},
    {"CoinWall", "CoinWall", true, true, -1, 0},
    {"CoinGift", "CoinGift", true, true, -1, 0},
    {"CoinTornado", "CoinTornado", true, true, -1, 0},
    {"5xp", "Coin5xp", true, true, -1, 0},
    {"10xp", "Coin10xp", true, true, -1, 0},
    {"20xp", "Coin20xp", true, true, -1, 0},
    {"50xp", "Coin50xp", true, true, -1, 0},
    {"100xp", "Coin100xp", true, true, -1, 0},
    {"Trattore1", "Trattore1", false, false, 0, 1},
    {"Trattore2", "Trattore2", false, false, 0, 2},
    {"Trattore3", "Trattore3", false, false, 0, 3},
    {"Car1", "Car1", false, false, 1, 1},
    {"Car2", "Car2", false, false, 1, 2},
    {"Car3", "Car3", false, false, 1, 3},
    {"Imballatrice1", "Imballatrice1", false, false, 2, 1},
    {"Imballatrice2", "Imballatrice2", false, false, 2, 2},
    {"Imballatrice3", "Imballatrice3", false, false, 2, 3},
    {"Mietitrebbia1", "Mietitrebbia1", false, false, 3, 1},
    {"Mietitrebbia2", "Mietitrebbia2", false, false, 3, 2},
    {"Mietitrebbia3", "Mietitrebbia3", false, false, 3, 3},
    {"Fienile1", "Fienile1", false, false, 4, 1},
    {"Fienile2", "Fienile2", false, false, 4, 2},
    {"Fienile3", "Fienile3", false, false, 4, 3},
    {"Aratro1", "Aratro1", false, false, 5, 1},
    {"Aratro2", "Aratro2", false, false, 5, 2},
    {"Aratro3", "Aratro3", false, false, 5, 3},
}};

inline constexpr std::array<std::string_view, 6> kPrizeStems{"Trattore",     "Car",     "Imballatrice",
                                                             "Mietitrebbia", "Fienile", "Aratro"};

// Prize kinds by name, as indices into kPrizeStems (PieceKind::prizeKind).
namespace prize {
enum : int { Trattore, Car, Imballatrice, Mietitrebbia, Fienile, Aratro };
}

// The kind of a tag or a template name; nullptr for anything else.
const PieceKind* pieceKindByTag(std::string_view tag);
const PieceKind* pieceKindByName(std::string_view templateName);
bool isPieceTag(std::string_view tag);
// Where a kind stands in kPieceKinds (and in GameManager's scan).
inline std::size_t pieceKindIndex(const PieceKind& k) {
  return std::size_t(&k - kPieceKinds.data());
}

}  // namespace tv
