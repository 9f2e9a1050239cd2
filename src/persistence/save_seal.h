#pragma once
// The integrity tag of a save document: an HMAC-SHA256 of the document under
// the save password, stored as one more top-level member, always the last:
//
//   {...the document...,"sigillo":{"__type":"string","value":"<64 hex digits>"}}
//
// The tag covers the document as it would be without that member, byte for
// byte. Older readers find every key they know where it always was and skip
// the one they do not. A document without the tag (written by an older game,
// migrated or made by hand) is not damaged for lacking it; one whose tag does
// not match is.
#include <string>
#include <string_view>

namespace tv {

inline constexpr std::string_view kSealKey = "sigillo";

// The document with its tag added. `document` is one JSON object in the
// writer's form (no whitespace) without a tag of its own.
std::string sealDocument(std::string_view document, std::string_view password);

enum class SealState {
  Absent,  // no tag: judged by its content alone
  Good,    // the tag matches the document
  Broken,  // a tag that does not match, or not where the writer puts it
};

// Judges the decrypted text of a file by its last member. `unsealed`, when
// given, receives the document without its tag (the text itself when there is
// none). A document that says Absent but still holds a member named
// kSealKey elsewhere was not tagged by the writer: the reader treats it as
// Broken.
SealState checkSeal(std::string_view text, std::string_view password, std::string* unsealed = nullptr);

}  // namespace tv
