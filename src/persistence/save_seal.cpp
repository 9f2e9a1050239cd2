/*
 * Adds a keyed tag to a document's text and later checks it by undoing exactly that splice. Both
 * directions work on bytes, without a JSON parser, so they depend on the same fixed text around
 * the tag and on the tag being the last member.
 */
#include "persistence/save_seal.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace tv {

namespace {

constexpr std::string_view kHead = "\"sigillo\":{\"__type\":\"string\",\"value\":\"";
constexpr std::string_view kTail = "\"}}";
constexpr std::size_t kHexDigits = 64;

// Lowercase hex, two digits a byte, so the 32 bytes of SHA-256 give 64. HMAC takes the key length
// as an int, hence the limit. A failure yields an empty string, which checkSeal refuses because
// the lengths differ.
std::string tagOf(std::string_view document, std::string_view password) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (password.size() > static_cast<std::size_t>(INT_MAX) ||
      !HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()),
            reinterpret_cast<const unsigned char*>(document.data()), document.size(), mac, &len)) {
    return {};
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    hex += kDigits[mac[i] >> 4];
    hex += kDigits[mac[i] & 15];
  }
  return hex;
}

// Constant time, so a forger learns nothing from how long a refusal takes.
bool sameTag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string sealDocument(std::string_view document, std::string_view password) {
  const std::string tag = tagOf(document, password);
  std::string out(document.substr(0, document.size() - 1));  // without the closing brace
  // "{}" has size 2 and no member to separate from, while {"a":1} continues as
  // {"a":1,"sigillo":...
  if (document.size() > 2) out += ',';
  out += kHead;
  out += tag;
  out += kTail;
  return out;
}

SealState checkSeal(std::string_view text, std::string_view password, std::string* unsealed) {
  const std::size_t member = kHead.size() + kHexDigits + kTail.size();
  const bool tagged = text.size() >= member + 1 && text.substr(text.size() - member, kHead.size()) == kHead &&
                      text.substr(text.size() - kTail.size()) == kTail;
  if (!tagged) {
    if (unsealed) *unsealed = std::string(text);
    return SealState::Absent;
  }
  // The member takes 38 + 64 + 3 = 105 bytes. A sealed {"a":1} has 112, so `at` is 7, the comma
  // sits at 6, and the first 6 bytes plus a brace give the document back.
  const std::size_t at = text.size() - member;
  const char before = text[at - 1];
  std::string document;
  if (before == ',') {
    document = std::string(text.substr(0, at - 1)) + "}";
  } else if (before == '{' && at == 1) {
    document = "{}";
  } else {
    return SealState::Broken;
  }
  const std::string_view tag = text.substr(at + kHead.size(), kHexDigits);
  // Returns before `unsealed` is written, so callers must not use it after Broken.
  if (!sameTag(tag, tagOf(document, password))) return SealState::Broken;
  if (unsealed) *unsealed = std::move(document);
  return SealState::Good;
}

}  // namespace tv
