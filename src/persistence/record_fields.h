#pragma once

#include <type_traits>

#include "persistence/coin_list.h"
#include "persistence/daily_quests_list.h"
#include "persistence/game_data.h"
#include "persistence/game_objects_list.h"
#include "persistence/prizes_list.h"

namespace tv {

// The stored members of each record, by stored name, in stored order. One list
// serves the writer and the readers, so a name cannot drift between them.
// `R` may be const; `f(name, field)` is called once per member.

// A table piece and a coin of the coin list are saved alike.
template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, GameObjectsList> || std::is_same_v<std::remove_const_t<R>, CoinList>
void forEachField(R& r, F&& f) {
  f("tipo", r.tipo);
  f("pX", r.pX);
  f("pY", r.pY);
  f("pZ", r.pZ);
  f("rX", r.rX);
  f("rY", r.rY);
  f("rZ", r.rZ);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, PrizesList>
void forEachField(R& r, F&& f) {
  f("tipo", r.tipo);
  f("q1", r.q1);
  f("q2", r.q2);
  f("q3", r.q3);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, DailyQuestsList>
void forEachField(R& r, F&& f) {
  f("tipo", r.tipo);
  f("DailyQuestFinished", r.DailyQuestFinished);
  f("DailyQuestDay", r.DailyQuestDay);
  f("DailyQuestReward", r.DailyQuestReward);
  f("DailyQuestCompleted", r.DailyQuestCompleted);
  f("PrizeTypeForLevel", r.PrizeTypeForLevel);
  f("QR", r.QR);
  f("Q1", r.Q1);
  f("Q2", r.Q2);
  f("Q3", r.Q3);
  f("A1", r.A1);
  f("A2", r.A2);
  f("A3", r.A3);
  f("T1", r.T1);
  f("T2", r.T2);
  f("T3", r.T3);
}

// The 45 members of the legacy record, in the legacy file's declaration order.
template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, GameData>
void forEachField(R& r, F&& f) {
  f("DBVersion", r.DBVersion);
  f("TimeOfSave", r.TimeOfSave);
  f("Livello", r.Livello);
  f("PrizeTypeForLevel", r.PrizeTypeForLevel);
  f("Exp", r.Exp);
  f("ExpObiettivo", r.ExpObiettivo);
  f("Coin", r.Coin);
  f("TutPrizesInfo", r.TutPrizesInfo);
  f("coinsList", r.coinsList);
  f("PrizeTrattoreQ1", r.PrizeTrattoreQ1);
  f("PrizeTrattoreQ2", r.PrizeTrattoreQ2);
  f("PrizeTrattoreQ3", r.PrizeTrattoreQ3);
  f("PrizeCarQ1", r.PrizeCarQ1);
  f("PrizeCarQ2", r.PrizeCarQ2);
  f("PrizeCarQ3", r.PrizeCarQ3);
  f("PrizeImballatriceQ1", r.PrizeImballatriceQ1);
  f("PrizeImballatriceQ2", r.PrizeImballatriceQ2);
  f("PrizeImballatriceQ3", r.PrizeImballatriceQ3);
  f("PrizeMietitrebbiaQ1", r.PrizeMietitrebbiaQ1);
  f("PrizeMietitrebbiaQ2", r.PrizeMietitrebbiaQ2);
  f("PrizeMietitrebbiaQ3", r.PrizeMietitrebbiaQ3);
  f("PrizeFienileQ1", r.PrizeFienileQ1);
  f("PrizeFienileQ2", r.PrizeFienileQ2);
  f("PrizeFienileQ3", r.PrizeFienileQ3);
  f("bgVolume", r.bgVolume);
  f("effectsVolume", r.effectsVolume);
  f("backgroundActive", r.backgroundActive);
  f("effectsActive", r.effectsActive);
  f("SnowActive", r.SnowActive);
  f("DailyQuestFinished", r.DailyQuestFinished);
  f("DailyQuestDay", r.DailyQuestDay);
  f("DQ_Q1", r.DQ_Q1);
  f("DQ_Q2", r.DQ_Q2);
  f("DQ_Q3", r.DQ_Q3);
  f("DQ_QR", r.DQ_QR);
  f("DQ_A1", r.DQ_A1);
  f("DQ_A2", r.DQ_A2);
  f("DQ_A3", r.DQ_A3);
  f("DQ_T1", r.DQ_T1);
  f("DQ_T2", r.DQ_T2);
  f("DQ_T3", r.DQ_T3);
  f("DailyReward", r.DailyReward);
  f("TimeWallUpEffective", r.TimeWallUpEffective);
  f("GetAllTime", r.GetAllTime);
  f("DataInstallazioneGioco", r.DataInstallazioneGioco);
}

}  // namespace tv
