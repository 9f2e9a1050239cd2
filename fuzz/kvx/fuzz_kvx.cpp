// Feeds arbitrary bytes to the key-value save decoder twice: as a whole encrypted
// file, and as a decrypted document (encrypted garbage almost never gets past the
// padding check, so the JSON reader needs inputs of its own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/kv_document.h"
#include "persistence/save_cipher.h"
#include "persistence/save_seal.h"
#include "persistence/save_validation.h"

namespace {

void readEveryKey(const tv::KvDocument& doc) {
  for (const char* k : {"livello", "exp", "expobiettivo", "coin"}) (void)doc.get<std::int32_t>(k);
  (void)doc.get<std::int64_t>("timeofsave");
  for (const char* k : {"timewallupeffective", "getalltime", "dbversion", "bgvolume", "effectsvolume"}) {
    (void)doc.get<float>(k);
  }
  for (const char* k : {"backgroundactive", "effectsactive", "snowactive", "tutprizesinfo"}) (void)doc.get<bool>(k);
  (void)doc.get<tv::Text>("datainstallazionegioco");
  (void)doc.get<tv::RecordList<tv::PrizesList>>("prizeslist");
  (void)doc.get<tv::RecordList<tv::DailyQuestsList>>("dailyquestlist");
  (void)doc.get<tv::RecordList<tv::GameObjectsList>>("coinlist");
  // The load's judgement of each kind of file.
  (void)tv::saved::readStats(doc);
  (void)tv::saved::readPreference(doc);
  if (auto table = tv::saved::readTable(doc); table && table->records.size() > tv::kMaxTablePieces) std::abort();
}

void decodeDocument(std::string_view text) {
  // A tagged document must check out against its own tag, and nothing else.
  std::string unsealed;
  if (tv::checkSeal(text, tv::kDefaultSavePassword, &unsealed) == tv::SealState::Good &&
      tv::checkSeal(tv::sealDocument(unsealed, tv::kDefaultSavePassword), tv::kDefaultSavePassword) !=
          tv::SealState::Good) {
    std::abort();
  }
  auto doc = tv::KvDocument::parse(text);
  if (!doc) return;
  readEveryKey(*doc);
  // What the writer makes of a document must read back as the same document.
  const std::string once = doc->text();
  auto again = tv::KvDocument::parse(once);
  if (!again || again->text() != once) std::abort();
  // Rewriting a key the way a save does must keep the document readable.
  if (auto list = doc->get<tv::RecordList<tv::GameObjectsList>>("coinlist")) {
    doc->set("coinlist", *list);
    if (!tv::KvDocument::parse(doc->text())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto plain = tv::decryptSave(bytes, tv::kDefaultSavePassword)) decodeDocument(*plain);
  decodeDocument(bytes);
  return 0;
}
