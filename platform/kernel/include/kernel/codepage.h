// Code pages. The system ANSI code page (CP_ACP) is 932, the Windows Japanese
// code page with its NEC and IBM extensions (not plain Shift_JIS). Text inside
// the program is UTF-16 (char16_t).
#pragma once

#include <base/types.h>

#include <optional>
#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x1;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// Converts `byte_count` bytes (-1: up to and including the terminating zero)
// into `wide`, which holds `wide_count` units; `wide_count` 0 asks for the
// size. Returns the number of units, or 0 with the last error set
// (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS,
// ERROR_NO_UNICODE_TRANSLATION when MB_ERR_INVALID_CHARS meets an invalid
// sequence). Without that flag an invalid sequence becomes U+30FB in code page
// 932 and U+FFFD in UTF-8.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* bytes, int byte_count, char16_t* wide, int wide_count);

// Converts UTF-16 into the code page. In code page 932 a character it cannot
// hold becomes `default_char` (null: "?") and `used_default_char` is set;
// there is no best-fit substitution. For CP_UTF8 both of those must be null;
// an unpaired surrogate becomes U+FFFD. `flags` must be 0.
int WideCharToMultiByte(UINT code_page, DWORD flags, const char16_t* wide, int wide_count, char* bytes, int byte_count,
                        const char* default_char, BOOL* used_default_char);

// TRUE for the lead bytes of two-byte characters in code page 932 (0x81-0x9F,
// 0xE0-0xFC); half-width katakana (0xA1-0xDF) are single bytes.
BOOL IsDBCSLeadByte(BYTE byte);

namespace kernel {

// Strict conversions: nullopt on any invalid input or any character that the
// target cannot represent exactly.
std::optional<std::u16string> Cp932ToUtf16(std::string_view bytes);
std::optional<std::string> Utf16ToCp932(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes);
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// Lenient UTF-8: each invalid sequence or unpaired surrogate becomes U+FFFD
// (one for each maximal invalid subpart), as text shown to people is read.
std::u16string Utf8ToUtf16Lossy(std::string_view bytes);
std::string Utf16ToUtf8Lossy(std::u16string_view text);

// The longest start of `text` whose code page 932 form (a character the code
// page cannot hold counting as its one-byte "?") fits in `max_bytes` bytes.
// It ends between characters: never after a lead byte's half of a character
// nor inside a surrogate pair.
std::u16string_view Cp932Prefix(std::u16string_view text, size_t max_bytes);

}  // namespace kernel
