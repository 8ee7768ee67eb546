/*
 * Converts text between UTF-16 and code page 932 or UTF-8, in two styles. The Windows-shaped calls
 * check arguments and flags, measure the input, convert all of it into an owned string, and only
 * then copy it out or report its size. The kernel helpers return strings directly: the optional
 * ones give nothing when a character had to be replaced, the lossy ones keep the replacement. Both
 * styles rest on the kernel::detail converters, whose `replaced` flag is how a loss is learnt.
 */
#include <kernel/codepage.h>
#include <kernel/error.h>

#include "transcode.h"

#include <base/utf16.h>

#include <cstring>

namespace {

using kernel::detail::Decoded;
using kernel::detail::Encoded;

int Fail(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return 0;
}

bool IsCp932(UINT code_page) { return code_page == CP_ACP || code_page == 932; }

// The length of the input: -1 means zero-terminated, the zero included.
template <typename Char>
size_t InputLength(const Char* text, int count) {
  if (count >= 0) return static_cast<size_t>(count);
  size_t n = 0;
  while (text[n] != 0) ++n;
  // Counting the zero makes the output zero-terminated as well: "ab" with -1 has length 3.
  return n + 1;
}

// Copies the result, or only reports its size when `capacity` is 0.
template <typename Char, typename String>
int CopyOut(const String& result, Char* out, int capacity) {
  if (result.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  int size = static_cast<int>(result.size());
  // Tested before `out` is used, so a size query may pass a null buffer.
  if (capacity == 0) return size;
  if (size > capacity) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, result.data(), result.size() * sizeof(Char));
  return size;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* bytes, int byte_count, char16_t* wide,
                        int wide_count) {
  // A return of 0 stands for failure, so an empty input is refused rather than converted to a
  // result of size 0.
  if (!bytes || byte_count == 0 || byte_count < -1 || wide_count < 0 || (wide_count > 0 && !wide))
    return Fail(ERROR_INVALID_PARAMETER);
  std::string_view input(bytes, InputLength(bytes, byte_count));
  Decoded decoded;
  if (IsCp932(code_page)) {
    if (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
    decoded = kernel::detail::DecodeCp932(input);
  } else if (code_page == CP_UTF8) {
    if (flags & ~MB_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
    decoded = kernel::detail::DecodeUtf8(input);
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Checked before CopyOut, so a strict call that fails writes nothing.
  if (decoded.replaced && (flags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  return CopyOut(decoded.text, wide, wide_count);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, const char16_t* wide, int wide_count, char* bytes, int byte_count,
                        const char* default_char, BOOL* used_default_char) {
  if (!wide || wide_count == 0 || wide_count < -1 || byte_count < 0 || (byte_count > 0 && !bytes))
    return Fail(ERROR_INVALID_PARAMETER);
  if (flags != 0) return Fail(ERROR_INVALID_FLAGS);
  std::u16string_view input(wide, InputLength(wide, wide_count));
  Encoded encoded;
  if (IsCp932(code_page)) {
    std::string_view replacement = "?";
    if (default_char && default_char[0] != 0) {
      // A lead byte takes its trail byte along, unless that is the terminator; otherwise one byte
      // is used, so "?x" replaces with "?".
      bool two_bytes = IsDBCSLeadByte(static_cast<BYTE>(default_char[0])) && default_char[1] != 0;
      replacement = std::string_view(default_char, two_bytes ? 2 : 1);
    }
    encoded = kernel::detail::EncodeCp932(input, replacement);
  } else if (code_page == CP_UTF8) {
    // Refused even when null would have been harmless: UTF-8 takes no default character here and
    // does not report its use.
    if (default_char || used_default_char) return Fail(ERROR_INVALID_PARAMETER);
    encoded = kernel::detail::EncodeUtf8(input);
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  int size = CopyOut(encoded.bytes, bytes, byte_count);
  // Set for a size query too, but left untouched when the call fails.
  if (size > 0 && used_default_char) *used_default_char = encoded.replaced ? TRUE : FALSE;
  return size;
}

BOOL IsDBCSLeadByte(BYTE byte) {
  // The gap 0xA1-0xDF holds the single-byte half-width katakana.
  return ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) ? TRUE : FALSE;
}

namespace kernel {

std::optional<std::u16string> Cp932ToUtf16(std::string_view bytes) {
  Decoded decoded = detail::DecodeCp932(bytes);
  if (decoded.replaced) return std::nullopt;
  // A member is not moved implicitly on return; without std::move the text would be copied.
  return std::move(decoded.text);
}

std::optional<std::string> Utf16ToCp932(std::u16string_view text) {
  Encoded encoded = detail::EncodeCp932(text, "?");
  if (encoded.replaced) return std::nullopt;
  return std::move(encoded.bytes);
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes) {
  Decoded decoded = detail::DecodeUtf8(bytes);
  if (decoded.replaced) return std::nullopt;
  return std::move(decoded.text);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  Encoded encoded = detail::EncodeUtf8(text);
  if (encoded.replaced) return std::nullopt;
  return std::move(encoded.bytes);
}

std::u16string Utf8ToUtf16Lossy(std::string_view bytes) { return detail::DecodeUtf8(bytes).text; }

std::string Utf16ToUtf8Lossy(std::u16string_view text) { return detail::EncodeUtf8(text).bytes; }

std::u16string_view Cp932Prefix(std::u16string_view text, size_t max_bytes) {
  size_t bytes = 0;
  size_t end = 0;
  while (end < text.size()) {
    size_t next = end;
    base::NextCodePoint(text, &next);
    // Measuring whole code points keeps a surrogate pair or a two-byte character from being split.
    // With max_bytes 3 and three two-byte characters, the count goes 2, then 4, and one character
    // is kept.
    bytes += detail::EncodeCp932(text.substr(end, next - end), "?").bytes.size();
    if (bytes > max_bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace kernel
