// Width mapping by table: full-width ASCII by offset, everything else
// through a sorted table of single characters, read one way for half width
// and the other way for full width.
#include <kernel/width.h>

#include <kernel/codepage.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

constexpr char16_t kVoiced = u'ﾞ';      // U+FF9E
constexpr char16_t kSemiVoiced = u'ﾟ';  // U+FF9F

// One mapped character: its half-width form and, for voiced and semi-voiced
// letters, the mark that follows it.
struct HalfWidthEntry {
  // The key the table is sorted by and searched on when mapping to half width.
  char16_t full;
  char16_t half;
  // 0 when the half-width form is one character; otherwise it is written right after `half`, so ガ
  // takes two units, ｶ and ﾞ.
  char16_t mark;
};

// Sorted by `full`. Katakana without a half-width form (ヮ ヰ ヱ ヵ ヶ ヸ ヹ)
// are absent and so stay unchanged.
constexpr HalfWidthEntry kTable[] = {
    {u'　', u' ', 0},
    {u'、', u'､', 0},
    {u'。', u'｡', 0},
    {u'「', u'｢', 0},
    {u'」', u'｣', 0},
    {u'\u3099', kVoiced, 0},      // combining voiced mark
    {u'\u309A', kSemiVoiced, 0},  // combining semi-voiced mark
    {u'゛', kVoiced, 0},
    {u'゜', kSemiVoiced, 0},
    {u'ァ', u'ｧ', 0},
    {u'ア', u'ｱ', 0},
    {u'ィ', u'ｨ', 0},
    {u'イ', u'ｲ', 0},
    {u'ゥ', u'ｩ', 0},
    {u'ウ', u'ｳ', 0},
    {u'ェ', u'ｪ', 0},
    {u'エ', u'ｴ', 0},
    {u'ォ', u'ｫ', 0},
    {u'オ', u'ｵ', 0},
    {u'カ', u'ｶ', 0},
    {u'ガ', u'ｶ', kVoiced},
    {u'キ', u'ｷ', 0},
    {u'ギ', u'ｷ', kVoiced},
    {u'ク', u'ｸ', 0},
    {u'グ', u'ｸ', kVoiced},
    {u'ケ', u'ｹ', 0},
    {u'ゲ', u'ｹ', kVoiced},
    {u'コ', u'ｺ', 0},
    {u'ゴ', u'ｺ', kVoiced},
    {u'サ', u'ｻ', 0},
    {u'ザ', u'ｻ', kVoiced},
    {u'シ', u'ｼ', 0},
    {u'ジ', u'ｼ', kVoiced},
    {u'ス', u'ｽ', 0},
    {u'ズ', u'ｽ', kVoiced},
    {u'セ', u'ｾ', 0},
    {u'ゼ', u'ｾ', kVoiced},
    {u'ソ', u'ｿ', 0},
    {u'ゾ', u'ｿ', kVoiced},
    {u'タ', u'ﾀ', 0},
    {u'ダ', u'ﾀ', kVoiced},
    {u'チ', u'ﾁ', 0},
    {u'ヂ', u'ﾁ', kVoiced},
    {u'ッ', u'ｯ', 0},
    {u'ツ', u'ﾂ', 0},
    {u'ヅ', u'ﾂ', kVoiced},
    {u'テ', u'ﾃ', 0},
    {u'デ', u'ﾃ', kVoiced},
    {u'ト', u'ﾄ', 0},
    {u'ド', u'ﾄ', kVoiced},
    {u'ナ', u'ﾅ', 0},
    {u'ニ', u'ﾆ', 0},
    {u'ヌ', u'ﾇ', 0},
    {u'ネ', u'ﾈ', 0},
    {u'ノ', u'ﾉ', 0},
    {u'ハ', u'ﾊ', 0},
    {u'バ', u'ﾊ', kVoiced},
    {u'パ', u'ﾊ', kSemiVoiced},
    {u'ヒ', u'ﾋ', 0},
    {u'ビ', u'ﾋ', kVoiced},
    {u'ピ', u'ﾋ', kSemiVoiced},
    {u'フ', u'ﾌ', 0},
    {u'ブ', u'ﾌ', kVoiced},
    {u'プ', u'ﾌ', kSemiVoiced},
    {u'ヘ', u'ﾍ', 0},
    {u'ベ', u'ﾍ', kVoiced},
    {u'ペ', u'ﾍ', kSemiVoiced},
    {u'ホ', u'ﾎ', 0},
    {u'ボ', u'ﾎ', kVoiced},
    {u'ポ', u'ﾎ', kSemiVoiced},
    {u'マ', u'ﾏ', 0},
    {u'ミ', u'ﾐ', 0},
    {u'ム', u'ﾑ', 0},
    {u'メ', u'ﾒ', 0},
    {u'モ', u'ﾓ', 0},
    {u'ャ', u'ｬ', 0},
    {u'ヤ', u'ﾔ', 0},
    {u'ュ', u'ｭ', 0},
    {u'ユ', u'ﾕ', 0},
    {u'ョ', u'ｮ', 0},
    {u'ヨ', u'ﾖ', 0},
    {u'ラ', u'ﾗ', 0},
    {u'リ', u'ﾘ', 0},
    {u'ル', u'ﾙ', 0},
    {u'レ', u'ﾚ', 0},
    {u'ロ', u'ﾛ', 0},
    {u'ワ', u'ﾜ', 0},
    {u'ヲ', u'ｦ', 0},
    {u'ン', u'ﾝ', 0},
    {u'ヴ', u'ｳ', kVoiced},
    {u'ヷ', u'ﾜ', kVoiced},
    {u'ヺ', u'ｦ', kVoiced},
    {u'・', u'･', 0},
    {u'ー', u'ｰ', 0},
    {u'￥', u'¥', 0},
};

// Checked when compiling, because the binary search in AppendHalfWidth would miss rows that stand
// out of order.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const HalfWidthEntry& a, const HalfWidthEntry& b) { return a.full < b.full; }));

void AppendHalfWidth(char16_t c, std::u16string& out) {
  // These characters run parallel to ASCII, so Ａ (U+FF21) less U+FF01 plus U+0021 gives U+0041.
  // The full-width space lies outside the range and has its own row in the table.
  if (c >= u'！' && c <= u'～') {  // U+FF01-FF5E, full-width ASCII
    out.push_back(static_cast<char16_t>(c - u'！' + u'!'));
    return;
  }
  // The search yields the first row not below `c`, which need not be `c`: ヮ (U+30EE) lands on ワ
  // (U+30EF), so the row is compared before use.
  const auto* entry = std::lower_bound(std::begin(kTable), std::end(kTable), c,
                                       [](const HalfWidthEntry& e, char16_t key) { return e.full < key; });
  if (entry == std::end(kTable) || entry->full != c) {
    out.push_back(c);
    return;
  }
  out.push_back(entry->half);
  if (entry->mark != 0) out.push_back(entry->mark);
}

// The full-width letter a half-width letter and its mark (0: none) stand
// for; 0 when there is none.
char16_t FullWidthOf(char16_t half, char16_t mark) {
  // Only an unmarked character may take the ASCII offset; A followed by ﾞ has to end in 0, or
  // ToFullWidth would swallow the mark.
  if (mark == 0) {
    if (half >= u'!' && half <= u'~') return static_cast<char16_t>(half - u'!' + u'！');
    if (half == kVoiced) return u'゛';
    if (half == kSemiVoiced) return u'゜';
  }
  // A linear search, since the table is sorted by `full` and not by `half`. Both half and mark
  // have to match: ｶ with 0 gives カ, ｶ with ﾞ gives ガ, and ｱ with ﾞ finds no row.
  for (const HalfWidthEntry& entry : kTable) {
    // The combining marks map to the same half-width marks as ゛ ゜; the
    // spacing ones are found above.
    if (entry.half == half && entry.mark == mark && entry.full != u'\u3099' && entry.full != u'\u309A') {
      return entry.full;
    }
  }
  return 0;
}

}  // namespace

namespace kernel {

// Goes left to right and joins a letter with the mark after it where it can, so the result is
// never longer than the input.
std::u16string ToFullWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A mark that does not fit its letter is left for the next round: ｱﾞ gives ア and then ゛.
    if (i + 1 < text.size() && (text[i + 1] == kVoiced || text[i + 1] == kSemiVoiced)) {
      if (const char16_t composed = FullWidthOf(c, text[i + 1]); composed != 0) {
        out.push_back(composed);
        ++i;
        continue;
      }
    }
    const char16_t full = FullWidthOf(c, 0);
    out.push_back(full != 0 ? full : c);
  }
  return out;
}

std::u16string ToKatakana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // Katakana lie 0x60 above hiragana: ぁ (U+3041) becomes ァ (U+30A1). The sound marks between ゖ
    // and ゝ are left out, as the offset would turn U+3099 into ヹ.
    if ((c >= u'ぁ' && c <= u'ゖ') || c == u'ゝ' || c == u'ゞ') c = static_cast<char16_t>(c + 0x60);
  }
  return out;
}

std::u16string ToHalfWidth(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) AppendHalfWidth(c, out);
  return out;
}

}  // namespace kernel

// Counts are UTF-16 units and 0 means failure, with the reason in the last error. The locale has
// no influence.
int LCMapString(LCID, DWORD flags, const char16_t* source, int source_count, char16_t* dest, int dest_count) {
  if (source == nullptr || source_count == 0 || source_count < -1 || dest_count < 0 ||
      (dest_count > 0 && dest == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Whatever is left without the katakana flag must be nothing or exactly one width, so both
  // widths together and unknown bits are refused.
  const DWORD width = flags & ~LCMAP_KATAKANA;
  if (flags == 0 || (width != 0 && width != LCMAP_HALFWIDTH && width != LCMAP_FULLWIDTH)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With -1 the terminating zero is mapped as part of the text and counted in the result; with a
  // given count none is added.
  std::u16string_view text = source_count == -1
                                 ? std::u16string_view(source, std::char_traits<char16_t>::length(source) + 1)
                                 : std::u16string_view(source, static_cast<size_t>(source_count));
  std::u16string mapped(text);
  // Katakana come first because the half-width table has no hiragana: か becomes カ and then ｶ,
  // while the other order would stop at カ.
  if (flags & LCMAP_KATAKANA) mapped = kernel::ToKatakana(mapped);
  if (width == LCMAP_HALFWIDTH) mapped = kernel::ToHalfWidth(mapped);
  if (width == LCMAP_FULLWIDTH) mapped = kernel::ToFullWidth(mapped);
  // Marks can lengthen the text past the range of int even though the source count fitted.
  if (mapped.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(mapped.size());
  // A size query; real results are at least 1, since the text is not empty here.
  if (dest_count == 0) return needed;
  if (needed > dest_count) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(mapped.begin(), mapped.end(), dest);
  return needed;
}

int LCMapStringA(LCID locale, DWORD flags, const char* source, int source_count, char* dest, int dest_count) {
  if (source == nullptr || source_count == 0 || source_count < -1 || dest_count < 0 ||
      (dest_count > 0 && dest == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Each conversion runs twice, first for the size and then for the text. A source count of -1
  // brings the terminating zero into `wide_count`, so later steps pass it along as an ordinary
  // character.
  const int wide_count = MultiByteToWideChar(932, 0, source, source_count, nullptr, 0);
  std::u16string wide(static_cast<size_t>(wide_count), u'\0');
  if (wide_count == 0 || MultiByteToWideChar(932, 0, source, source_count, wide.data(), wide_count) == 0) return 0;
  const int mapped_count = LCMapString(locale, flags, wide.data(), wide_count, nullptr, 0);
  std::u16string mapped(static_cast<size_t>(mapped_count), u'\0');
  if (mapped_count == 0 || LCMapString(locale, flags, wide.data(), wide_count, mapped.data(), mapped_count) == 0) {
    return 0;
  }
  return WideCharToMultiByte(932, 0, mapped.data(), mapped_count, dest, dest_count, nullptr, nullptr);
}

namespace kernel {

// Returns an empty string for empty input, oversized input and failure alike. LCMapStringA would
// refuse a count of 0, so empty text never reaches it.
std::string MapCp932(std::string_view text, DWORD flags) {
  if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return std::string();
  const int count = static_cast<int>(text.size());
  const int needed = LCMapStringA(0x0411, flags, text.data(), count, nullptr, 0);
  std::string mapped(static_cast<size_t>(needed), '\0');
  if (needed == 0 || LCMapStringA(0x0411, flags, text.data(), count, mapped.data(), needed) != needed) {
    return std::string();
  }
  return mapped;
}

}  // namespace kernel
