/*
 * Scans kPieceKinds linearly and returns pointers into that constant table, which pieceKindIndex
 * relies on.
 */
#include "table/piece_kinds.h"

namespace tv {

const PieceKind* pieceKindByTag(std::string_view tag) {
  for (const auto& k : kPieceKinds)
    if (k.tag == tag) return &k;
  return nullptr;
}

// Not interchangeable with the tag: "Coin5xp" matches here, "5xp" only by tag.
const PieceKind* pieceKindByName(std::string_view templateName) {
  for (const auto& k : kPieceKinds)
    if (k.templateName == templateName) return &k;
  return nullptr;
}

bool isPieceTag(std::string_view tag) {
  return pieceKindByTag(tag) != nullptr;
}

}  // namespace tv
