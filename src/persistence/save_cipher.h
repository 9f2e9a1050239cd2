#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace tv {

// The password the game's save files have always been written with. It is a
// setting: changing it makes every file written before unreadable.
inline constexpr std::string_view kDefaultSavePassword = "Kp4wZ!m7Tq2#Lx9vB$e3";

inline constexpr std::size_t kSaveIvSize = 16;
using SaveIv = std::array<unsigned char, kSaveIvSize>;

// File form: 16 bytes of initialisation vector, then the content under AES-128-CBC
// with PKCS#7 padding, keyed by PBKDF2-HMAC-SHA1(password, salt = IV, 100
// iterations, 16 bytes).

// Encrypts under a fresh random IV (cryptographic randomness, not the game's generator).
Result<std::string> encryptSave(std::string_view plain, std::string_view password);
// The same under a given IV; for reproducible files in tests and tools.
Result<std::string> encryptSaveWithIv(std::string_view plain, std::string_view password, const SaveIv& iv);

// Checks the length and every padding byte; a failure says which check failed.
Result<std::string> decryptSave(std::string_view file, std::string_view password);

}  // namespace tv
