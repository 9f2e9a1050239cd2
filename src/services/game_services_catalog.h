#pragma once
// The game-services client's configuration: the identifier behind each
// achievement and leaderboard the game reports by name, in the order the
// client's screens list them. The game's rules know only the names.
#include <string>
#include <vector>

namespace tv {

struct CatalogEntry {
  std::string name;  // what the game reports ("Level 1", "TopLevel")
  std::string id;    // what the client stores it under
};

struct GameServicesCatalog {
  std::vector<CatalogEntry> achievements;
  std::vector<CatalogEntry> leaderboards;

  const CatalogEntry* achievement(const std::string& name) const { return find(achievements, name); }
  const CatalogEntry* leaderboard(const std::string& name) const { return find(leaderboards, name); }

 private:
  static const CatalogEntry* find(const std::vector<CatalogEntry>& list, const std::string& name) {
    for (const CatalogEntry& e : list)
      if (e.name == name) return &e;
    return nullptr;
  }
};

inline GameServicesCatalog defaultGameServicesCatalog() {
  GameServicesCatalog c;
  c.achievements = {
      {"Level 1", "ach_level_1"},
      {"Level 10", "ach_level_10"},
      {"Level 25", "ach_level_25"},
      {"Level 50", "ach_level_50"},
      {"Level 100", "ach_level_100"},
      {"Tornado", "ach_tornado"},
      {"Combine Harvesting", "ach_combine_harvesting"},
      {"Daily Quests", "ach_daily_quests"},
      {"Daily Quests x10", "ach_daily_quests_x10"},
      {"First Prize", "ach_first_prize"},
      {"Prize Level 1", "ach_prize_level_1"},
      {"Prize Level 6", "ach_prize_level_6"},
      {"Wall Up", "ach_wall_up"},
      {"Rare Prize", "ach_rare_prize"},
      {"Legendary Prize", "ach_legendary_prize"},
  };
  c.leaderboards = {
      {"TopLevel", "lb_top_level"},
      {"TopPrizesCollector", "lb_top_prizes_collector"},
      {"TopDailyQuests", "lb_top_daily_quests"},
  };
  return c;
}

}  // namespace tv
