"""Tokeniser for IDL text.

Tokens are produced on demand so that the parser can read the raw text of
`uuid(...)`, whose unquoted GUID does not split into ordinary tokens.
"""

from dataclasses import dataclass

from .errors import IdlError

PUNCTUATION = "[](){};,:*=-+|&^~<>."


@dataclass
class Token:
    kind: str  # "ident", "number", "string", "punct", "eof"
    text: str
    line: int
    value: object = None


class Lexer:
    def __init__(self, text, path):
        self.text = text
        self.path = path
        self.pos = 0
        self.line = 1
        self._peeked = []

    def error(self, line, message):
        raise IdlError(self.path, line, message)

    def _skip_space_and_comments(self):
        text = self.text
        while self.pos < len(text):
            ch = text[self.pos]
            if ch == "\n":
                self.line += 1
                self.pos += 1
            elif ch in " \t\r\f\v":
                self.pos += 1
            elif text.startswith("//", self.pos):
                end = text.find("\n", self.pos)
                self.pos = len(text) if end < 0 else end
            elif text.startswith("/*", self.pos):
                end = text.find("*/", self.pos + 2)
                if end < 0:
                    self.error(self.line, "unterminated comment")
                self.line += text.count("\n", self.pos, end)
                self.pos = end + 2
            else:
                return

    def _read_token(self):
        self._skip_space_and_comments()
        text = self.text
        line = self.line
        if self.pos >= len(text):
            return Token("eof", "", line)
        start = self.pos
        ch = text[start]
        if ch.isalpha() or ch == "_":
            end = start
            while end < len(text) and (text[end].isalnum() or text[end] == "_"):
                end += 1
            self.pos = end
            return Token("ident", text[start:end], line)
        if ch.isdigit():
            return self._read_number(start, line)
        if ch == '"':
            return self._read_string(start, line)
        if ch in PUNCTUATION:
            if text.startswith("<<", start) or text.startswith(">>", start):
                self.pos = start + 2
                return Token("punct", text[start:start + 2], line)
            self.pos = start + 1
            return Token("punct", ch, line)
        if ch == "#":
            self.error(line, "preprocessor directives are not supported")
        self.error(line, f"unexpected character {ch!r}")

    def _read_number(self, start, line):
        text = self.text
        end = start
        if text.startswith(("0x", "0X"), start):
            end = start + 2
            while end < len(text) and text[end] in "0123456789abcdefABCDEF":
                end += 1
            if end == start + 2:
                self.error(line, "hex number without digits")
            value = int(text[start + 2:end], 16)
        else:
            while end < len(text) and (text[end].isdigit() or text[end] == "."):
                end += 1
            literal = text[start:end]
            try:
                value = float(literal) if "." in literal else int(literal, 10)
            except ValueError:
                self.error(line, f"bad number {literal!r}")
        # Integer suffixes (1L, 0x10u) carry no meaning here.
        while end < len(text) and text[end] in "uUlL":
            end += 1
        if end < len(text) and (text[end].isalnum() or text[end] == "_"):
            self.error(line, f"bad number {text[start:end + 1]!r}")
        self.pos = end
        return Token("number", text[start:end], line, value)

    def _read_string(self, start, line):
        text = self.text
        out = []
        i = start + 1
        while True:
            if i >= len(text) or text[i] == "\n":
                self.error(line, "unterminated string")
            ch = text[i]
            if ch == '"':
                break
            if ch == "\\" and i + 1 < len(text):
                out.append(text[i:i + 2])
                i += 2
                continue
            out.append(ch)
            i += 1
        self.pos = i + 1
        raw = "".join(out)
        return Token("string", text[start:i + 1], line, raw)

    def peek(self, ahead=0):
        while len(self._peeked) <= ahead:
            self._peeked.append(self._read_token())
        return self._peeked[ahead]

    def next(self):
        token = self.peek()
        self._peeked.pop(0)
        return token

    def next_char(self):
        """The first character of the next token, without reading the token."""
        if self._peeked:
            raise AssertionError("raw read after peeking")
        self._skip_space_and_comments()
        return self.text[self.pos:self.pos + 1]

    def raw_until(self, closing):
        """Returns the text up to (not including) `closing` and consumes both.

        Only valid when no token has been peeked past the current position.
        """
        if self._peeked:
            raise AssertionError("raw read after peeking")
        self._skip_space_and_comments()
        end = self.text.find(closing, self.pos)
        newline = self.text.find("\n", self.pos)
        if end < 0 or (0 <= newline < end):
            self.error(self.line, f"expected '{closing}'")
        raw = self.text[self.pos:end].strip()
        self.pos = end + 1
        return raw
