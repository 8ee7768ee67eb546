/*
 * Seals and opens byte blobs with AES-256-GCM through OpenSSL's EVP interface. Both public calls
 * check their arguments, clear `*out`, get the key from LoadUserKey, hand views of the caller's
 * blobs to Seal or Open, and wipe the loaded key before returning. Seal and Open feed the cipher
 * context in the order GCM needs: key and nonce, then magic and entropy, then the data. Once
 * `*out` has been cleared, a failure leaves it empty, with nothing for the caller to free.
 */
#include "user_key.h"

#include <kernel/error.h>
#include <kernel/local_memory.h>
#include <protect/protect.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace {

using protect::detail::Key;

constexpr std::string_view kMagic = "ZNP1";
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 12 + 16 = 32 bytes, which is also the size of a sealed empty value.
constexpr size_t kHeaderSize = kMagic.size() + kNonceSize + kTagSize;
// Larger values are refused rather than sealed: nothing stored this way comes
// near it, and sizes stay far from int's range.
constexpr size_t kMaxPlainSize = 1 << 24;

// Lets the early returns in Seal and Open release the context.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// A null blob and one without bytes both give an empty view, so null entropy and empty entropy
// seal alike. The view borrows the caller's memory.
std::string_view View(const DATA_BLOB* blob) {
  if (!blob || !blob->pbData) return {};
  return {reinterpret_cast<const char*>(blob->pbData), blob->cbData};
}

// Authenticates the magic and the caller's entropy along with the data.
bool AddAuthenticatedData(EVP_CIPHER_CTX* context, std::string_view entropy) {
  int unused = 0;
  const auto* magic = reinterpret_cast<const unsigned char*>(kMagic.data());
  const auto* extra = reinterpret_cast<const unsigned char*>(entropy.data());
  // A null output pointer makes EVP take the input as authenticated data only. EVP_CipherUpdate
  // follows the direction the context was set up for, so Seal and Open share this step.
  return EVP_CipherUpdate(context, nullptr, &unused, magic, static_cast<int>(kMagic.size())) == 1 &&
         (entropy.empty() || EVP_CipherUpdate(context, nullptr, &unused, extra, static_cast<int>(entropy.size())) == 1);
}

// Hands `size` bytes out in task-style memory the caller frees with LocalFree.
BYTE* AllocateOut(DATA_BLOB* out, size_t size) {
  out->pbData = static_cast<BYTE*>(LocalAllocBytes(size));
  // The size is set from the result, so a failed allocation leaves a null pointer with a length of
  // 0.
  out->cbData = out->pbData ? static_cast<DWORD>(size) : 0;
  return out->pbData;
}

bool Seal(const Key& key, std::string_view plain, std::string_view entropy, DATA_BLOB* out) {
  unsigned char nonce[kNonceSize];
  // GCM loses its protection if a nonce is used twice with one key, so each seal draws a new one.
  // Its 12 bytes are GCM's default length and need no extra setting.
  if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      !AddAuthenticatedData(context.get(), entropy))
    return false;
  // GCM does not pad: 6 bytes of plain text give 32 + 6 = 38 sealed bytes.
  BYTE* sealed = AllocateOut(out, kHeaderSize + plain.size());
  if (!sealed) return false;
  std::memcpy(sealed, kMagic.data(), kMagic.size());
  std::memcpy(sealed + kMagic.size(), nonce, kNonceSize);
  BYTE* tag = sealed + kMagic.size() + kNonceSize;
  BYTE* cipher_text = sealed + kHeaderSize;
  int written = 0;
  int final_written = 0;
  // The tag can be fetched only after the final step has completed it.
  const bool done =
      EVP_EncryptUpdate(context.get(), cipher_text, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), cipher_text + written, &final_written) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!done) {
    // LocalFree returns null on success, which also clears the pointer.
    out->pbData = static_cast<BYTE*>(LocalFree(out->pbData));
    out->cbData = 0;
  }
  return done;
}

// False when the value was not sealed with `key` and `entropy`.
bool Open(const Key& key, std::string_view sealed, std::string_view entropy, DATA_BLOB* out) {
  // The length check makes the fixed offsets and substr calls below stay in range.
  if (sealed.size() < kHeaderSize || sealed.substr(0, kMagic.size()) != kMagic) return false;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kMagic.size());
  // A copy, since the control call takes a non-const pointer.
  std::string tag(sealed.substr(kMagic.size() + kNonceSize, kTagSize));
  const std::string_view cipher_text = sealed.substr(kHeaderSize);
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      !AddAuthenticatedData(context.get(), entropy) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
    return false;
  BYTE* plain = AllocateOut(out, cipher_text.size());
  if (!plain) return false;
  int written = 0;
  int final_written = 0;
  // The update step writes plain text before anything is verified; only the final step compares
  // the tag.
  const bool authentic =
      EVP_DecryptUpdate(context.get(), plain, &written, reinterpret_cast<const unsigned char*>(cipher_text.data()),
                        static_cast<int>(cipher_text.size())) == 1 &&
      EVP_DecryptFinal_ex(context.get(), plain + written, &final_written) == 1;
  if (!authentic) {
    // Bytes that failed the check are wiped before their memory is released.
    OPENSSL_cleanse(plain, cipher_text.size());
    out->pbData = static_cast<BYTE*>(LocalFree(out->pbData));
    out->cbData = 0;
  }
  return authentic;
}

}  // namespace

BOOL CryptProtectData(const DATA_BLOB* in, const char16_t*, const DATA_BLOB* entropy, void*, void*, DWORD,
                      DATA_BLOB* out) {
  // A null pointer with length 0 is a valid empty value. `in` and `out` must be different blobs,
  // as `*out` is cleared before the data is read.
  if (!in || !out || (in->cbData && !in->pbData)) return Fail(ERROR_INVALID_PARAMETER);
  *out = DATA_BLOB{0, nullptr};
  if (in->cbData > kMaxPlainSize || View(entropy).size() > kMaxPlainSize) return Fail(ERROR_INVALID_PARAMETER);
  std::optional<Key> key = protect::detail::LoadUserKey(/*create=*/true);
  // LoadUserKey has already set the last error, so it is passed on unchanged.
  if (!key) return FALSE;
  const bool sealed = Seal(*key, View(in), View(entropy), out);
  OPENSSL_cleanse(key->data(), key->size());
  return sealed ? TRUE : Fail(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL CryptUnprotectData(const DATA_BLOB* in, char16_t** description, const DATA_BLOB* entropy, void*, void*, DWORD,
                        DATA_BLOB* out) {
  if (!in || !out || (in->cbData && !in->pbData)) return Fail(ERROR_INVALID_PARAMETER);
  *out = DATA_BLOB{0, nullptr};
  if (description) *description = nullptr;
  // The limit, 32 + 16777216 bytes, is the largest value CryptProtectData can produce; anything
  // longer cannot have been sealed by it.
  if (in->cbData > kHeaderSize + kMaxPlainSize || View(entropy).size() > kMaxPlainSize) return Fail(ERROR_INVALID_DATA);
  // No key is made here, since a new one could not open an existing value.
  std::optional<Key> key = protect::detail::LoadUserKey(/*create=*/false);
  if (!key) return FALSE;
  const bool opened = Open(*key, View(in), View(entropy), out);
  OPENSSL_cleanse(key->data(), key->size());
  return opened ? TRUE : Fail(ERROR_INVALID_DATA);
}
