// The game services as the HUD paints them: the client's own screens
// (achievements, leaderboards, the saved-game picker), the cloud copy's
// question and delete confirmation, the store's review dialog, and the cloud
// copy's status line in a corner when asked for.
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine/platform.h"
#include "persistence/cloud_save_game.h"
#include "presentation/hud_painter.h"
#include "presentation/hud_style.h"
#include "services/desktop_game_services.h"
#include "services/desktop_store_review.h"

namespace tv {

namespace {

using Align = UiPainter::Align;
using namespace hud;

// The date and time as the client's screens show them: 25-12-2026 17:05.
std::string when(std::int64_t ticks) {
  // Day, month and year print as plain numbers; hour and minute are padded to two digits, so 5
  // March 2026 at 9:07 reads "5-3-2026 09:07".
  const LocalTime t = localTimeFromTicks(ticks);
  return fmt::format("{}-{}-{} {:02}:{:02}", t.day, t.month, t.year, t.hour, t.minute);
}

// Paints back to front: the shadow two units low, the disc, its rim, then the mark. The mark's
// size and place scale with `r`, while the shadow's offset and the line widths stay fixed.
void medal(UiPainter& p, Vec2 c, float r, bool won) {
  p.circle(c + Vec2(0, 2), r, kShadow);
  p.circle(c, r, won ? kGold : Colour{0.72f, 0.7f, 0.66f, 1.0f});
  p.ring(c, r, won ? shade(kGold, 0.6f) : Colour{0.5f, 0.48f, 0.45f, 1.0f}, 2.5f);
  if (won) {
    // Text hangs down from the point it is given, so a glyph 1.4 r high starts 0.72 r above the
    // centre, which puts its middle close to the disc's.
    p.text(c - Vec2(0, r * 0.72f), "\u2605", r * 1.4f, kWhite, true, Align::Centre);
  } else {
    // A padlock.
    p.ring(c + Vec2(0, -r * 0.18f), r * 0.32f, kInk, 2.5f);
    // The body covers the lower part of the ring, leaving an arch as the shackle: the ring reaches
    // from 0.5 r above the centre to 0.14 r below it, and the body starts 0.1 r above.
    p.rect(c + Vec2(-r * 0.45f, -r * 0.1f), c + Vec2(r * 0.45f, r * 0.5f), kInk, 3);
  }
}

}  // namespace

// The three are tested independently, so more than one can be painted in a frame; a later one then
// lies over an earlier one, the review dialog topmost. A null reference skips its panel.
void HudPainter::servicesPanels(UiPainter& p) {
  if (r_.cloud && r_.cloud->CloudObj.showing()) cloudDialog(p);
  if (r_.gameScreens && r_.gameScreens->screen() != DesktopGameServices::Screen::None) gameServicesScreen(p);
  if (r_.review && r_.review->showing()) reviewDialog(p);
}

// ---- the cloud copy's dialog ------------------------------------------------------

void HudPainter::cloudDialog(UiPainter& p) {
  // The buttons' callbacks run on a later press, after this function has returned. They refer to
  // the CloudSaveGame itself, not to a local, so that object must outlive the regions that hold
  // them.
  CloudSaveGame& cloud = *r_.cloud;
  // The dialog speaks the language it was opened in.
  const bool it = cloud.dialogItalian();
  // Used here in place of say(), which follows the HUD's current language and could change the
  // wording while the dialog is open.
  auto t = [it](const char* i, const char* e) { return std::string(it ? i : e); };
  backdrop(p, "cloud.backdrop");
  const Vec2 c = p.size() * 0.5f;
  // The delete confirmation comes first and returns at the end, so the question is not painted
  // along with it even if CloudGO is showing too.
  if (cloud.CloudDeleteGO.showing()) {
    const Vec2 size(440, 360);
    const Vec2 min = panel(p, c, size, t("Cloud", "Cloud"));
    wrapped(p, Vec2(min.x + 36, min.y + 74), size.x - 72,
            t("Eliminare la partita salvata nel cloud? I progressi su questo dispositivo restano.",
              "Delete the saved game in the cloud? The progress on this device stays."),
            25, kInk, Align::Centre);
    // The buttons are 62 high and start 100 above the panel's lower edge, which leaves 38 under
    // them. The two share the width evenly, with a gap of 20 around the centre line.
    const float y = min.y + size.y - 100;
    button(
        p, "cloud.delete.yes", Vec2(min.x + 36, y), Vec2(c.x - 10, y + 62), t("Elimina", "Delete"), kRed,
        [&cloud] { cloud.AcceptDeleteSaveGameFromCloud(); }, 26);
    button(
        p, "cloud.delete.no", Vec2(c.x + 10, y), Vec2(min.x + size.x - 36, y + 62), t("Annulla", "Cancel"), kGreen,
        [&cloud] { cloud.CloseDelete(); }, 26);
    return;
  }
  // The backdrop is already painted by now, so with neither part showing it stands alone, without
  // a panel.
  if (!cloud.CloudGO.showing()) return;
  const Vec2 size(460, 520);
  const Vec2 min = panel(p, c, size, t("Cloud", "Cloud"));
  // A cloud over a coin: the artwork of the question.
  const Vec2 art(c.x, min.y + 112);
  // Only the first element spells out std::pair; the list takes its type from that one. The side
  // circles reach down to 8 + 30 = 38, the same as the bar painted next, which gives the cloud a
  // flat base.
  for (const auto& [d, r] : {std::pair{Vec2(-34, 8), 30.0f}, {Vec2(0, -6), 40.0f}, {Vec2(36, 8), 30.0f}})
    p.circle(art + d, r, kSky);
  p.rect(art + Vec2(-62, 8), art + Vec2(64, 38), kSky, 14);
  coinIcon(p, art + Vec2(0, 10), 20, kGold);
  wrapped(p, Vec2(min.x + 36, min.y + 178), size.x - 72,
          t("Nel cloud c'è una partita più avanti di questa. Vuoi continuare da quella? I progressi su questo "
            "dispositivo verranno sostituiti.",
            "The cloud holds a game further ahead than this one. Continue from it? The progress on this device "
            "will be replaced."),
          24, kInk, Align::Centre);
  // Two rows of buttons: the first is 62 high, the next starts 82 lower and is 52 high, so the
  // last one ends 172 - 82 - 52 = 38 above the panel's lower edge.
  float y = min.y + size.y - 172;
  button(
      p, "cloud.accept", Vec2(min.x + 36, y), Vec2(c.x - 10, y + 62), t("Sì, continua", "Yes, continue"), kGreen,
      [&cloud] { cloud.AcceptChange(); }, 24);
  button(
      p, "cloud.decline", Vec2(c.x + 10, y), Vec2(min.x + size.x - 36, y + 62), t("No", "No"), shade(kRed, 0.9f),
      [&cloud] { cloud.CloseAsk(); }, 26);
  y += 82;
  button(
      p, "cloud.delete", Vec2(min.x + 36, y), Vec2(min.x + size.x - 36, y + 52),
      t("Elimina la partita dal cloud", "Delete the game in the cloud"), shade(kWood, 0.95f),
      [&cloud] { cloud.AskDelete(); }, 22);
}

// ---- the client's screens -----------------------------------------------------------

void HudPainter::gameServicesScreen(UiPainter& p) {
  DesktopGameServices& gs = *r_.gameScreens;
  backdrop(p, "services.backdrop");
  const float W = p.size().x, H = p.size().y;
  using S = DesktopGameServices::Screen;
  const S screen = gs.screen();
  // The picker lists one saved game; the other screens take the height they need.
  const float tall = screen == S::SavedGames ? 420.0f : 820.0f;
  // Small canvases shrink the panel. With H = 800 the achievements get min(720, 820) = 720, and as
  // the centre sits 10 low, 50 units stay free above the panel and 30 below.
  const Vec2 size(std::min(W - 24, 500.0f), std::min(H - 80, tall));
  const Vec2 c(W / 2, H / 2 + 10);
  const std::string title = screen == S::Achievements   ? say("Obiettivi", "Achievements")
                            : screen == S::Leaderboards ? say("Classifiche", "Leaderboards")
                                                        : say("Salvataggi", "Saved games");
  const Vec2 min = panel(p, c, size, title);
  const float x0 = min.x + 30, x1 = min.x + size.x - 30;
  float y = min.y + 58;

  if (screen == S::Achievements) {
    const auto rows = gs.achievements();
    const int won = int(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.unlocked; }));
    p.text(Vec2(c.x, y), fmt::format("{} / {} {}", won, rows.size(), say("sbloccati", "unlocked")), 20,
           shade(kInk, 1.8f), true, Align::Centre);
    y += 32;
    // Rows share the space from here to 110 above the panel's lower edge, clear of the close
    // button, and are at most 42 high. In a panel 820 high that space is 620: 20 rows get 31 each,
    // while 14 would get 44.3 and are held to 42. The max with 1 avoids a division by zero when
    // the list is empty.
    const float rowH = std::min(42.0f, (min.y + size.y - 110 - y) / float(std::max<std::size_t>(1, rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      const float top = y + rowH * float(i);
      if (i % 2 == 0) p.rect(Vec2(x0 - 8, top), Vec2(x1 + 8, top + rowH - 2), withAlpha(kWoodLight, 0.22f), 8);
      medal(p, Vec2(x0 + 16, top + rowH / 2), rowH * 0.36f, r.unlocked);
      p.text(Vec2(x0 + 42, top + rowH / 2 - 11), r.name, 20, r.unlocked ? kInk : shade(kInk, 2.4f), r.unlocked);
      p.text(Vec2(x1, top + rowH / 2 - 9), r.unlocked ? when(r.at) : say("Bloccato", "Locked"), 17,
             r.unlocked ? shade(kGreen, 0.8f) : shade(kInk, 2.6f), false, Align::Right);
    }
  } else if (screen == S::Leaderboards) {
    p.text(Vec2(c.x, y), say("I tuoi record", "Your best"), 20, shade(kInk, 1.8f), true, Align::Centre);
    y += 44;
    // The translated names below are matched to these rows by position, so their order must follow
    // the client's. A row past the third falls back to its own name.
    const auto rows = gs.leaderboards();
    const char* names[][2] = {
        {"Livello", "Level"}, {"Premi raccolti", "Prizes collected"}, {"Missioni giornaliere", "Daily quests"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      // Cards are 130 high and 150 apart. Three of them end 102 + 300 + 130 = 532 below the
      // panel's top; at the full height of 820 the close button starts at 728.
      const float top = y + 150.0f * float(i);
      p.rect(Vec2(x0, top + 4), Vec2(x1, top + 134), kShadow, 16);
      p.rect(Vec2(x0, top), Vec2(x1, top + 130), kWoodLight, 16);
      p.rect(Vec2(x0 + 6, top + 6), Vec2(x1 - 6, top + 124), kCream, 12);
      const std::string label = i < 3 ? say(names[i][0], names[i][1]) : r.name;
      p.text(Vec2(x0 + 22, top + 16), label, 24, kInk, true);
      p.text(Vec2(x0 + 22, top + 46), r.name, 15, shade(kInk, 2.6f));
      // `best` may hold nothing, so it is tested before its score and date are read.
      if (r.best) {
        outlinedText(p, Vec2(x1 - 24, top + 30), std::to_string(r.best->score), 54, kGold, kWoodDark, Align::Right, 2);
        p.text(Vec2(x0 + 22, top + 92), say("il ", "on ") + when(r.best->at), 18, shade(kGreen, 0.8f));
      } else {
        p.text(Vec2(x1 - 24, top + 50), say("Nessun punteggio", "No score yet"), 22, shade(kInk, 2.4f), false,
               Align::Right);
      }
    }
  } else {
    // The title the game asked for, under the client's own.
    p.text(Vec2(c.x, y), gs.picker().title, 20, shade(kInk, 1.8f), true, Align::Centre);
    y += 30;
    const auto& rows = gs.pickerRows();
    if (rows.empty())
      p.text(Vec2(c.x, y + 30), say("Nessuna partita salvata", "No saved games"), 24, shade(kInk, 2.0f), false,
             Align::Centre);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const float top = y + 20 + 90.0f * float(i);
      // A copy, because the callbacks below keep the name until a press, when the row it came from
      // may be gone. It is also part of the button ids, which tells one row's buttons from
      // another's.
      const std::string name = rows[i].name;
      p.rect(Vec2(x0, top), Vec2(x1, top + 76), withAlpha(kWoodLight, 0.3f), 12);
      p.text(Vec2(x0 + 18, top + 24), name, 26, kInk, true);
      DesktopGameServices* client = &gs;
      button(
          p, "picker.open." + name, Vec2(x1 - 250, top + 12), Vec2(x1 - 130, top + 64), say("Apri", "Open"), kGreen,
          [client, name] { client->pickSavedGame(name); }, 22);
      // The delete button has its own place at the right end; without it the open button stays
      // where it is.
      if (gs.picker().allowDelete)
        button(
            p, "picker.delete." + name, Vec2(x1 - 120, top + 12), Vec2(x1 - 10, top + 64), say("Elimina", "Delete"),
            kRed, [client, name] { client->deleteFromPicker(name); }, 22);
    }
  }
  DesktopGameServices* client = &gs;
  // Measured from the panel's lower edge, so the button keeps its place whichever screen is shown
  // and however far the panel has shrunk.
  const float by = min.y + size.y - 92;
  button(
      p, "services.close", Vec2(c.x - 110, by), Vec2(c.x + 110, by + 60), say("Chiudi", "Close"), kGreen,
      [client] { client->closeScreen(); }, 28);
}

// ---- the store's review dialog ------------------------------------------------------

void HudPainter::reviewDialog(UiPainter& p) {
  DesktopStoreReview& review = *r_.review;
  const ReviewTexts& t = review.texts();
  using Page = DesktopStoreReview::Page;
  using Choice = DesktopStoreReview::Choice;
  backdrop(p, "review.backdrop");
  const Vec2 size(470, 480), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, t.title);
  const float x0 = min.x + 36, x1 = min.x + size.x - 36;
  const Page page = review.page();
  // Any page other than Ask and Low takes the high rating's message.
  const std::string& message = page == Page::Ask ? t.question : page == Page::Low ? t.lowRating : t.highRating;
  wrapped(p, Vec2(x0, min.y + 72), x1 - x0, message, 27, kInk, Align::Centre);
  // Five stars; on the first page they are the answer.
  const float sy = min.y + 210;
  // Counted from 1 so that `i` is the rating itself. Star 3 stands on the centre line and the
  // others 72 apart, so star 1 is at c.x - 144 and star 5 at c.x + 144.
  for (int i = 1; i <= 5; ++i) {
    const Vec2 sc(c.x + float(i - 3) * 72, sy);
    const bool lit = i <= review.stars();
    p.text(sc - Vec2(0, 34), lit ? "\u2605" : "\u2606", 64, lit ? kGold : shade(kWood, 0.9f), true, Align::Centre);
    // The stars take presses only while the question is open; afterwards they just show the
    // rating. Each region is 64 wide at a pitch of 72, so neighbours do not overlap. The empty
    // last member means no dragging.
    if (page == Page::Ask)
      regions_.push_back(Region{
          "review.star" + std::to_string(i), sc - Vec2(32), sc + Vec2(32), [&review, i] { review.setStars(i); }, {}});
  }
  DesktopStoreReview* r = &review;
  // Both layouts below use two rows 58 high and 76 apart, the second ending 176 - 76 - 58 = 42
  // above the panel's lower edge.
  float y = min.y + size.y - 176;
  if (page == Page::Ask) {
    button(
        p, "review.postpone", Vec2(x0, y), Vec2(x1, y + 58), t.postpone, kSky, [r] { r->choose(Choice::Postpone); },
        24);
    y += 76;
    button(
        p, "review.refuse", Vec2(x0, y), Vec2(x1, y + 58), t.refuse, shade(kRed, 0.9f),
        [r] { r->choose(Choice::Refuse); }, 24);
    return;
  }
  // One button serves both remaining pages: its id, label and choice all hang on this flag, so
  // they change together.
  const bool high = page == Page::High;
  button(
      p, high ? "review.rate" : "review.feedback", Vec2(x0, y), Vec2(x1, y + 58), high ? t.rate : t.feedback, kGreen,
      [r, high] { r->choose(high ? Choice::Rate : Choice::Feedback); }, 24);
  y += 76;
  button(
      p, "review.cancel", Vec2(x0, y), Vec2(x1, y + 58), t.cancel, shade(kWood, 0.95f),
      [r] { r->choose(Choice::Cancel); }, 24);
}

// ---- the cloud copy's status line ----------------------------------------------------

void HudPainter::cloudStatusLine(UiPainter& p) {
  // The cloud pointer is tested before its text is read, so the order of these conditions matters.
  if (!r_.debugHud || !r_.cloud || r_.cloud->debug.text.empty()) return;
  const std::string line = "cloud: " + r_.cloud->debug.text;
  // Raised by the height the banner takes: on a canvas 960 high with an inset of 60, the line
  // starts at 870.
  const Vec2 at(10, p.size().y - bottomInset_ - 30);
  // Measured at the same height of 16 the text is drawn with; the two must change together or the
  // dark box no longer fits the line.
  const Vec2 sz = p.textSize(line, 16);
  p.rect(at - Vec2(4, 3), at + sz + Vec2(4, 3), Colour{0, 0, 0, 0.55f}, 4);
  p.text(at, line, 16, kCream);
}

}  // namespace tv
