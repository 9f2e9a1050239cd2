#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tv {

// The three tier counters of one prize kind, keyed by the kind's lower-case name
// ("trattore", "car", "imballatrice", "mietitrebbia", "fienile", "aratro").
struct PrizesList {
  std::optional<std::string> tipo;
  std::int32_t q1 = 0;
  std::int32_t q2 = 0;
  std::int32_t q3 = 0;

  bool operator==(const PrizesList&) const = default;
};

}  // namespace tv
