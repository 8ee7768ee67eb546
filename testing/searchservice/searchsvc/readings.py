"""Readings compared by sound: katakana as a search page sends them and the romanised names of the
open data both become plain lower-case romaji with long vowels folded (Tōkyō, トウキョウ and
トーキョー all become "tokyo")."""
import re
import unicodedata

_ROWS = {
    "": "アイウエオ", "k": "カキクケコ", "g": "ガギグゲゴ", "s": "サシスセソ", "z": "ザジズゼゾ",
    "t": "タチツテト", "d": "ダヂヅデド", "n": "ナニヌネノ", "h": "ハヒフヘホ", "b": "バビブベボ",
    "p": "パピプペポ", "m": "マミムメモ", "y": "ヤ ユ ヨ", "r": "ラリルレロ", "w": "ワヰ ヱヲ",
}
_SPECIAL = {"シ": "shi", "ジ": "ji", "チ": "chi", "ヂ": "ji", "ツ": "tsu", "ヅ": "zu", "フ": "fu",
            "ヲ": "o", "ヰ": "i", "ヱ": "e", "ン": "n", "ヴ": "vu"}
_SMALL = {"ァ": "a", "ィ": "i", "ゥ": "u", "ェ": "e", "ォ": "o", "ャ": "ya", "ュ": "yu", "ョ": "yo"}
_KANA = {}
for consonant, row in _ROWS.items():
    for kana, vowel in zip(row, "aiueo"):
        if kana != " ":
            _KANA[kana] = consonant + vowel
_KANA.update(_SPECIAL)


def katakana_to_romaji(text):
    """Hepburn romaji of a katakana text (hiragana count as katakana); other characters are left
    out. Voicing marks written apart (シ゛, as a text widened character by character has them)
    join their kana."""
    text = text.replace("\u309b", "\u3099").replace("\u309c", "\u309a")
    text = "".join(chr(ord(c) + 0x60) if "ぁ" <= c <= "ゖ" else c for c in unicodedata.normalize("NFKC", text))
    out = ""
    double_next = False
    for c in text:
        if c == "ッ":
            double_next = True
            continue
        if c in _SMALL:
            small = _SMALL[c]
            if small.startswith("y") and out.endswith("i"):
                # キャ kya, シャ sha, チャ cha, ジャ ja
                base = out[:-1]
                out = base + (small[1:] if base.endswith(("sh", "ch", "j")) else small)
            elif out:
                out = out[:-1] + small
            continue
        syllable = _KANA.get(c)
        if c == "ー" and out:
            syllable = out[-1]
        if syllable is None:
            continue
        if double_next:
            out += "t" if syllable.startswith("ch") else syllable[0]
            double_next = False
        out += syllable
    return out


def fold(romaji):
    """The comparable form of a romanised text: accents and everything but letters dropped, long
    vowels folded, and m before b, m, p written as n (Namba and Nanba alike)."""
    plain = "".join(c for c in unicodedata.normalize("NFKD", romaji.lower()) if "a" <= c <= "z")
    plain = re.sub(r"m(?=[bmp])", "n", plain)
    return re.sub(r"(?<=[aiueo])h(?![aiueoy])", "", re.sub(r"ou|oo|uu|aa|ii|ee", lambda m: m.group()[0], plain))
