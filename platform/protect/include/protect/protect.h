// Per-user data protection: a value sealed here can be opened again only by
// the same user. The value is encrypted and authenticated (AES-256-GCM) with
// a key of the user's own, kept in a file of mode 0600 in a folder of mode
// 0700 that the user owns; a key file or folder that another user owns, or
// that others may read or write, is refused rather than used. What keeps
// other users out is therefore the file modes of the key; the encryption
// keeps the value itself out of every file that holds it (the registry, a
// copy of it) in the clear, and makes any change to a sealed value show.
//
// The sealed form is "ZNP1", a 12-byte nonce, the 16-byte tag and the
// ciphertext; the optional entropy is authenticated with it, so opening
// needs the same entropy.
#pragma once

#include <base/types.h>

#include <string>

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};

// Accepted and of no effect: nothing here ever asks the user.
inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

// Seals `in` (with `entropy`, which may be null) into `*out`, whose bytes the
// caller frees with LocalFree. The description, `reserved` and `prompt` are
// not used. The user's key is made on first use. FALSE with the last error
// set: ERROR_INVALID_PARAMETER for a null `in` or `out`, ERROR_ACCESS_DENIED
// when the key file or its folder is refused, ERROR_CANTREAD or
// ERROR_CANTWRITE when the key cannot be read or made.
BOOL CryptProtectData(const DATA_BLOB* in, const char16_t* description, const DATA_BLOB* entropy, void* reserved,
                      void* prompt, DWORD flags, DATA_BLOB* out);
// Opens what CryptProtectData sealed into `*out` (freed with LocalFree). A
// non-null `description` receives null. FALSE with the last error set as
// above, or ERROR_INVALID_DATA when the value is not one sealed with this
// user's key and this entropy (altered, cut, another user's, another key's).
BOOL CryptUnprotectData(const DATA_BLOB* in, char16_t** description, const DATA_BLOB* entropy, void* reserved,
                        void* prompt, DWORD flags, DATA_BLOB* out);

namespace protect {

// The folder of the user's key: the one set here, else
// $XDG_CONFIG_HOME/zendranet/protect (or ~/.config/zendranet/protect). An
// empty path clears the setting.
void SetKeyFolder(std::string path);
std::string GetKeyFolder();

// The name of the key file inside that folder.
inline constexpr char kKeyFileName[] = "user.key";

}  // namespace protect
