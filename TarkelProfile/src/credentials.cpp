/*
 * Turns a key and password into the single Secretcode text and back, and moves pairs from the
 * older plain elements into it. Writing goes through EncodeRecord, which checks the pair before
 * any file access; reading goes through DecodeRecord, which reports bad text as nullopt.
 * ReadCredentials may also write, because finding an older pair triggers StoreCredentials.
 * NormalisePassword stands apart and has to be applied by the caller before storing.
 */
#include "credentials.h"

#include "profile_file.h"

#include <credential_scramble.h>
#include <kernel/codepage.h>
#include <kernel/width.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace tarkel_profile {
namespace {

constexpr char kSecretcode[] = "/Rivurudevate/Secretcode";
constexpr char kKey[] = "/Rivurudevate/Key";
constexpr char kPassword[] = "/Rivurudevate/Password";

// The Secretcode text of a pair.
HRESULT EncodeRecord(const Credentials& pair, std::u16string* text) {
  text->clear();
  // An empty pair is stored as empty text, which DecodeRecord turns back into an empty pair
  // without calling the scramble.
  if (pair.key.empty() && pair.password.empty()) return S_OK;
  // Only the key is barred from holding ":", because decoding splits at the first one.
  if (pair.key.find(u':') != std::u16string::npos) return E_INVALIDARG;
  auto key = kernel::Utf16ToCp932(pair.key);
  auto password = kernel::Utf16ToCp932(pair.password);
  if (!key || !password) return E_INVALIDARG;
  std::string record = *key + ":" + *password;
  // The record is passed on as a C string, so a NUL inside it would cut it short.
  if (record.find('\0') != std::string::npos) return E_INVALIDARG;
  // Three times the record, but at least 30: a 4-byte record gets 30 characters, a 20-byte record
  // 60.
  std::vector<char> scrambled(std::max<size_t>(3 * record.size(), 30));
  int length = ScrambleRecord(record.c_str(), scrambled.data(), static_cast<int>(scrambled.size()));
  if (length < 0) return E_FAIL;
  text->assign(scrambled.begin(), scrambled.begin() + length);  // Base64 is ASCII
  return S_OK;
}

// The pair of a Secretcode text.
std::optional<Credentials> DecodeRecord(const std::u16string& text) {
  if (text.empty()) return Credentials{};
  std::string base64;
  for (char16_t c : text) {
    // Base64 is plain ASCII, so anything else means the text is not a record. A NUL would end the
    // C string below early.
    if (c == 0 || c > 0x7F) return std::nullopt;
    base64 += static_cast<char>(c);
  }
  std::vector<char> record(2 * base64.size());
  int length = UnscrambleRecord(base64.c_str(), record.data(), static_cast<int>(record.size()));
  if (length < 0) return std::nullopt;
  auto unscrambled = kernel::Cp932ToUtf16(std::string_view(record.data(), static_cast<size_t>(length)));
  if (!unscrambled) return std::nullopt;
  // The first colon ends the key, so "ab:c:d" gives the key "ab" and the password "c:d".
  size_t colon = unscrambled->find(u':');
  if (colon == std::u16string::npos) return std::nullopt;
  return Credentials{unscrambled->substr(0, colon), unscrambled->substr(colon + 1)};
}

}  // namespace

StoredCredentials ReadCredentials(const std::string& path) {
  StoredCredentials stored;
  std::vector<std::optional<std::u16string>> texts;
  const char* const elements[] = {kSecretcode, kKey, kPassword};
  if (ReadProfileValues(path, elements, &texts) != S_OK) return stored;
  // An existing Secretcode settles the matter: if it cannot be decoded, `found` stays false and
  // the older elements are not consulted.
  if (texts[0]) {
    if (auto pair = DecodeRecord(*texts[0])) {
      stored.found = true;
      stored.pair = std::move(*pair);
    }
    return stored;
  }
  Credentials legacy{texts[1].value_or(u""), texts[2].value_or(u"")};
  if (legacy.key.empty() && legacy.password.empty()) return stored;
  // Must run before `legacy` is moved from below. The pair is returned whether or not this save
  // works.
  const HRESULT hr = StoreCredentials(path, legacy, LegacyElements::kEmpty);
  stored.found = true;
  stored.pair = std::move(legacy);
  stored.migration_failed = FAILED(hr);
  return stored;
}

// Runs the real encoding and drops the text, so the answer cannot drift from what StoreCredentials
// accepts. It does not tell whether the file can be written.
bool CanStoreCredentials(const Credentials& pair) {
  std::u16string secretcode;
  return SUCCEEDED(EncodeRecord(pair, &secretcode));
}

HRESULT StoreCredentials(const std::string& path, const Credentials& pair, LegacyElements legacy) {
  std::u16string secretcode;
  HRESULT hr = EncodeRecord(pair, &secretcode);
  if (FAILED(hr)) return hr;
  // Secretcode has to stay first, because kLeave writes only the first entry.
  const ProfileValue values[] = {{kSecretcode, std::move(secretcode)}, {kKey, u""}, {kPassword, u""}};
  const size_t count = legacy == LegacyElements::kEmpty ? std::size(values) : 1;
  return WriteProfileValues(path, std::span(values, count), FileAccess::kOwnerOnly);
}

std::optional<std::u16string> NormalisePassword(std::u16string_view password) {
  std::u16string text = kernel::ToHalfWidth(password);
  // The yen sign, typed or made from ￥, is byte 0x5C in the Japanese code
  // page; only after that is it clear what the code page can hold.
  std::replace(text.begin(), text.end(), u'\u00A5', u'\\');
  if (!kernel::Utf16ToCp932(text)) return std::nullopt;
  // Trimming comes after the mapping, so spaces produced by it go too. " a b " has first 1 and
  // last 3, so 3 characters, "a b", remain; spaces alone give an empty password, not nullopt.
  size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return std::u16string();
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

}  // namespace tarkel_profile
