// The stored credentials of the key profile: the record "key:password" in the
// Japanese code page, scrambled into the Base64 text of Secretcode. The
// scramble only hides the record from a casual look at the file; it is no
// protection, which is why the file is readable by its owner only.
#pragma once

#include <base/hresult.h>

#include <optional>
#include <string>

namespace tarkel_profile {

struct Credentials {
  std::u16string key;
  std::u16string password;
};

struct StoredCredentials {
  bool found = false;  // a pair was read (possibly two empty texts)
  Credentials pair;
  // The file holds a legacy plain-text pair (Key and Password elements) that
  // could not be moved into Secretcode; the pair is still returned.
  bool migration_failed = false;
};

// Reads Secretcode; without it, reads the legacy Key and Password elements
// and moves them into Secretcode, leaving both elements empty.
StoredCredentials ReadCredentials(const std::string& path);

// Whether the pair can be stored: a key without ":", no NUL, every character
// held by the Japanese code page, and no double-byte character (which the
// scramble refuses).
bool CanStoreCredentials(const Credentials& pair);

// Writes the pair into Secretcode (empty text when both halves are empty),
// in the same save as empty legacy Key and Password elements when asked to.
// E_INVALIDARG for a key holding ":", a half holding NUL or a character the
// Japanese code page cannot represent; E_FAIL when the scramble refuses the
// record (a double-byte character) or the file cannot be written.
enum class LegacyElements { kLeave, kEmpty };
HRESULT StoreCredentials(const std::string& path, const Credentials& pair,
                         LegacyElements legacy = LegacyElements::kLeave);

// A password as it is stored: mapped to half-width characters, without
// leading and trailing spaces. Nullopt when the Japanese code page cannot
// represent it.
std::optional<std::u16string> NormalisePassword(std::u16string_view password);

}  // namespace tarkel_profile
