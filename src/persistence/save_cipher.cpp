/*
 * Encrypts and decrypts save content with AES-128 in CBC mode under a key derived from a password.
 * The output is the initialisation vector followed by the padded cipher text. That vector is also
 * the salt of the key derivation, so decryptSave takes it from the front of the file before it can
 * derive the key. encryptSave draws a random vector and hands over to encryptSaveWithIv.
 */
#include "persistence/save_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace tv {

namespace {

// These values are part of the file format: changing the iteration count or key size makes
// existing files undecryptable. kKeySize has to match the 16-byte key of the AES-128 cipher chosen
// below.
constexpr int kIterations = 100;
constexpr int kKeySize = 16;
constexpr std::size_t kBlock = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool deriveKey(std::string_view password, const unsigned char* iv, unsigned char* key) {
  // OpenSSL takes the length as an int, so a longer password is refused before the cast.
  if (password.size() > static_cast<std::size_t>(INT_MAX)) return false;
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), iv, static_cast<int>(kSaveIvSize),
                           kIterations, EVP_sha1(), kKeySize, key) == 1;
}

}  // namespace

// The same content, password and vector give the same bytes, as nothing random is drawn here.
Result<std::string> encryptSaveWithIv(std::string_view plain, std::string_view password, const SaveIv& iv) {
  using R = Result<std::string>;
  // Leaves room for a block of padding, so the int casts and the output counts stay in range.
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - kBlock) return R::failure("content too large to encrypt");
  unsigned char key[kKeySize];
  if (!deriveKey(password, iv.data(), key)) return R::failure("key derivation failed");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv.data()) != 1) {
    return R::failure("cipher set-up failed");
  }
  // Padding adds 1 to 16 bytes, so one spare block is enough. For 20 bytes of content the buffer
  // has 16 + 20 + 16 = 52 bytes, of which 16 + 32 = 48 are used.
  std::string out(kSaveIvSize + plain.size() + kBlock, '\0');
  std::copy(iv.begin(), iv.end(), out.begin());
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + kSaveIvSize);
  int n1 = 0;
  int n2 = 0;
  if (EVP_EncryptUpdate(ctx.get(), dst, &n1, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), dst + n1, &n2) != 1) {
    return R::failure("encryption failed");
  }
  out.resize(kSaveIvSize + static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
  return R::success(std::move(out));
}

Result<std::string> encryptSave(std::string_view plain, std::string_view password) {
  SaveIv iv{};
  // A new vector for each call also gives a new key, since it salts the derivation. Without random
  // bytes the call fails and encrypts nothing.
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
    return Result<std::string>::failure("no random bytes for the initialisation vector");
  }
  return encryptSaveWithIv(plain, password, iv);
}

Result<std::string> decryptSave(std::string_view file, std::string_view password) {
  using R = Result<std::string>;
  if (file.size() < kSaveIvSize) {
    return R::failure("file is " + std::to_string(file.size()) +
                      " bytes, shorter than the 16-byte initialisation vector");
  }
  const std::size_t cipherSize = file.size() - kSaveIvSize;
  if (cipherSize == 0) return R::failure("no cipher text after the initialisation vector");
  // CBC output comes in whole blocks, so a file of 50 bytes, with 34 after the vector, is refused
  // before any key is derived.
  if (cipherSize % kBlock != 0) {
    return R::failure("cipher text of " + std::to_string(cipherSize) +
                      " bytes is not a whole number of 16-byte blocks (truncated file)");
  }
  if (cipherSize > static_cast<std::size_t>(INT_MAX) - kBlock) return R::failure("file too large");
  const auto* iv = reinterpret_cast<const unsigned char*>(file.data());
  unsigned char key[kKeySize];
  if (!deriveKey(password, iv, key)) return R::failure("key derivation failed");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1) {
    return R::failure("cipher set-up failed");
  }
  // OpenSSL may need up to a block more than the input while decrypting, hence the spare block.
  std::string out(cipherSize + kBlock, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int n1 = 0;
  int n2 = 0;
  if (EVP_DecryptUpdate(ctx.get(), dst, &n1, iv + kSaveIvSize, static_cast<int>(cipherSize)) != 1) {
    return R::failure("decryption failed");
  }
  // OpenSSL checks every padding byte, not just the last one.
  if (EVP_DecryptFinal_ex(ctx.get(), dst + n1, &n2) != 1) {
    return R::failure("cannot decrypt: invalid padding (wrong password or damaged file)");
  }
  // Drops the padding and the spare room. A 32-byte cipher text of 20 bytes of content gives n1 =
  // 16 and n2 = 4.
  out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
  return R::success(std::move(out));
}

}  // namespace tv
