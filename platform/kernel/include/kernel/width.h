// Japanese width and kana mapping, as the Japanese locale maps them:
// full-width ASCII and katakana to their half-width (single-byte in code page
// 932) forms and back, and hiragana to katakana.
#pragma once

#include <kernel/error.h>

#include <string>
#include <string_view>

inline constexpr DWORD LCMAP_KATAKANA = 0x00200000;
inline constexpr DWORD LCMAP_HALFWIDTH = 0x00400000;
inline constexpr DWORD LCMAP_FULLWIDTH = 0x00800000;

// Maps `source` (`source_count` units, -1: up to and including the
// terminating zero) into `dest`, which holds `dest_count` units; `dest_count`
// 0 asks for the size. The only locale is Japanese, so `locale` is not
// consulted. The mappings are LCMAP_HALFWIDTH or LCMAP_FULLWIDTH, each with
// or without LCMAP_KATAKANA, and LCMAP_KATAKANA alone (kana first, then
// width); other flags fail with ERROR_INVALID_FLAGS. Returns the number of units written (or needed), or 0
// with the last error set (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER).
int LCMapString(LCID locale, DWORD flags, const char16_t* source, int source_count, char16_t* dest, int dest_count);

// The same over code page 932 text, as the Japanese locale maps it: the
// bytes become UTF-16, are mapped, and go back to code page 932 (a character
// the code page cannot hold becomes "?").
int LCMapStringA(LCID locale, DWORD flags, const char* source, int source_count, char* dest, int dest_count);

namespace kernel {

// The half-width form of `text`:
// - full-width ASCII U+FF01-FF5E → U+0021-007E, ideographic space → space,
//   ￥ U+FFE5 → ¥ U+00A5;
// - katakana → half-width katakana; a voiced or semi-voiced letter becomes
//   its base letter followed by ﾞ or ﾟ (ガ → ｶﾞ, パ → ﾊﾟ, ヴ → ｳﾞ);
// - 、。「」・ー゛゜ and the combining voicing marks → ､｡｢｣･ｰﾞﾟﾞﾟ.
// Everything else (hiragana, kanji, katakana without a half-width form such
// as ヵ ヶ ヮ ヰ ヱ) is unchanged. The result is never shorter than the input.
std::u16string ToHalfWidth(std::u16string_view text);

// The full-width form of `text`, the reverse of ToHalfWidth: ASCII 0x21-0x7E
// → U+FF01-FF5E, space → ideographic space, ¥ → ￥, half-width katakana and
// punctuation → their full forms; a half-width letter followed by ﾞ or ﾟ
// becomes one voiced or semi-voiced letter where one exists (ｶﾞ → ガ,
// ﾊﾟ → パ, ｳﾞ → ヴ), a mark on its own becomes ゛ or ゜.
std::u16string ToFullWidth(std::u16string_view text);

// Hiragana (U+3041-3096, ゝ ゞ) → katakana; everything else unchanged.
std::u16string ToKatakana(std::u16string_view text);

// LCMapStringA over a whole string; empty for flags it refuses.
std::string MapCp932(std::string_view text, DWORD flags);

}  // namespace kernel
