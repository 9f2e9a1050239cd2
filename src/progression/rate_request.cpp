/*
 * Waits AskRateAfter seconds from the start of the component, then asks once for a rating through
 * review, with the game's own texts when the table has the system language and without texts
 * otherwise.
 */
#include "progression/rate_request.h"

#include "engine/engine.h"

namespace tv {

namespace {

struct LanguageTexts {
  const char* language;
  ReviewTexts texts;
};

// Each inner list fills ReviewTexts by position, so the nine strings must keep the order of its
// members in each language.
const LanguageTexts kTexts[] = {
    {"Italian",
     {"Vota $PRODUCT_NAME", "Che voto dai a $PRODUCT_NAME ?", "Ci dispiace. Vorresti spiegarci il motivo ?", "Ottimo!",
      "Non adesso", "Non chiedere di nuovo", "Vota Ora!", "Cancella", "Invia Opinione"}},
    {"French",
     {"Taux $PRODUCT_NAME", "Quelle note donnez-vous à $PRODUCT_NAME ?",
      "Désolé. Souhaitez-vous nous en expliquer la raison?", "Excellent!", "Pas maintenant", "Ne demande plus",
      "Votez maintenant!", "Ferme la page", "Envoyer des commentaires"}},
    {"German",
     {"Rate $PRODUCT_NAME", "Was für eine Bewertung geben Sie $PRODUCT_NAME ?",
      "Entschuldigung. Möchten Sie uns den Grund erklären?", "Perfekt!", "Jetzt nicht", "Frag nicht mehr",
      "Jetzt abstimmen", "Schließen", "Meinung senden"}},
    {"Spanish",
     {"Vota $PRODUCT_NAME", "Qué voto le das a $PRODUCT_NAME ?", "Lo siento, ¿quieres explicar el motivo?", "Perfecto!",
      "Ahora no", "No pidas mas", "Vota ahora", "Cierra la ventana", "Enviar comentarios"}},
};

}  // namespace

std::optional<ReviewTexts> RateRequest::TextsFor(const std::string& language) {
  for (const LanguageTexts& t : kTexts)
    if (language == t.language) return t.texts;
  return std::nullopt;
}

void RateRequest::onStart() {
  engine().startSequence(*this, ShowAskRate());
}

Sequence RateRequest::ShowAskRate() {
  for (;;) {
    // Checked before the wait: a value of 2 gives two waits of one second and then the request,
    // while 0 or less asks on the first pass.
    if (AskRateAfter <= 0) {
      Vota();
      co_return;
    }
    AskRateAfter -= 1;
    co_await waitSeconds(1.0);
  }
}

void RateRequest::Vota() {
  // With no dialog, or one that declines, the moment passes: ShowAskRate has no second try.
  if (!review || !review->canRequestRating()) return;
  if (auto texts = TextsFor(engine().platform().systemLanguage()))
    review->requestRating(*texts);
  else
    review->requestRating();
}

}  // namespace tv
