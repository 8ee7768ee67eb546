/*
 * Parses a registration script into trees of keys and values, giving nullopt at the first thing
 * that does not fit. Tokenize cuts the whole text into tokens; Parser then walks them once with
 * pos_ as its only moving state, looking at most one token ahead. Script reads each root and its
 * opening brace, and Body reads the entries inside and calls itself for nested keys. Variables are
 * replaced after tokenizing, so a value holding spaces, quotes or braces stays part of one name or
 * text and cannot add tokens.
 */
#include "script.h"

#include <registry/registry.h>

#include <array>
#include <cctype>
#include <cstdint>

namespace registry::detail {
namespace {

// Bounds the recursion of Body: the braces after a root are depth 0, so depth 64 is accepted and
// 65 fails.
constexpr size_t kMaxNesting = 64;

enum class TokenKind { Word, Quoted, Open, Close, Equals };

struct Token {
  TokenKind kind;
  std::string text;  // Word: as written; Quoted: without quotes, '' undone
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Splits the script into tokens. A bare word runs to white space, "=" or a
// quote, so "{GUID}" is a word; "{" and "}" are punctuation when they stand
// alone (and "}" always when a token starts with it).
std::optional<std::vector<Token>> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) return tokens;
    char c = s[i];
    if (c == '=') {
      tokens.push_back({TokenKind::Equals, "="});
      ++i;
    } else if (c == '}') {
      tokens.push_back({TokenKind::Close, "}"});
      ++i;
    } else if (c == '{' && (i + 1 == s.size() || IsSpace(s[i + 1]))) {
      tokens.push_back({TokenKind::Open, "{"});
      ++i;
    } else if (c == '\'') {
      std::string text;
      ++i;
      while (true) {
        if (i >= s.size()) return std::nullopt;  // unterminated
        if (s[i] == '\'') {
          // A doubled quote stands for one, so 'it''s' gives it's; a single one ends the text.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            text.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text.push_back(s[i++]);
      }
      tokens.push_back({TokenKind::Quoted, std::move(text)});
    } else {
      // The character here is not white space, an equals sign or a quote, so the word has at least
      // one character and the outer loop moves on.
      size_t start = i;
      while (i < s.size() && !IsSpace(s[i]) && s[i] != '=' && s[i] != '\'') ++i;
      tokens.push_back({TokenKind::Word, std::string(s.substr(start, i - start))});
    }
  }
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<DWORD> ParseNumber(std::string_view text) {
  unsigned base = 10;
  // 0x1F is read as hexadecimal and gives 31. A bare 0x is too short for the prefix and fails in
  // base 10 at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
    n = n * base + static_cast<unsigned>(digit);
    // Checked after each digit, so n cannot wrap its 64 bits however long the text is: 4294967295
    // passes, 4294967296 does not.
    if (n > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<DWORD>(n);
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const ScriptVariables& variables)
      : tokens_(std::move(tokens)), variables_(variables) {}

  // A script without tokens gives an empty list, not an error.
  std::optional<std::vector<ScriptTree>> Script() {
    std::vector<ScriptTree> trees;
    while (pos_ < tokens_.size()) {
      auto root = Root();
      if (!root || !Expect(TokenKind::Open)) return std::nullopt;
      ScriptTree tree{*root, {}};
      if (!Body(tree.keys, nullptr, 0)) return std::nullopt;
      trees.push_back(std::move(tree));
    }
    return trees;
  }

 private:
  const Token* Peek(size_t ahead = 0) const { return pos_ + ahead < tokens_.size() ? &tokens_[pos_ + ahead] : nullptr; }

  // Moves on only when the kind matches, so a failed call consumes nothing and Body can use it to
  // test for an optional equals sign or brace.
  bool Expect(TokenKind kind) {
    if (!Peek() || Peek()->kind != kind) return false;
    ++pos_;
    return true;
  }

  // A keyword is a bare word followed by a name (so a key may still be
  // called "Delete" or "val" when nothing follows it).
  bool AtKeyword(std::string_view word) const {
    const Token* t = Peek();
    const Token* next = Peek(1);
    return t && t->kind == TokenKind::Word && SameWord(t->text, word) && next &&
           (next->kind == TokenKind::Word || next->kind == TokenKind::Quoted);
  }

  std::optional<ScriptRoot> Root() {
    struct Name {
      std::string_view short_name, long_name;
      ScriptRoot root;
    };
    static constexpr std::array<Name, 3> kRoots{{{"HKCR", "HKEY_CLASSES_ROOT", ScriptRoot::ClassesRoot},
                                                 {"HKCU", "HKEY_CURRENT_USER", ScriptRoot::CurrentUser},
                                                 {"HKLM", "HKEY_LOCAL_MACHINE", ScriptRoot::LocalMachine}}};
    const Token* t = Peek();
    if (!t || t->kind != TokenKind::Word) return std::nullopt;
    for (const Name& n : kRoots) {
      if (SameWord(t->text, n.short_name) || SameWord(t->text, n.long_name)) {
        ++pos_;
        return n.root;
      }
    }
    return std::nullopt;
  }

  // Replaces %NAME% by the variable's value and %% by "%".
  std::optional<std::string> Substitute(std::string_view text) const {
    std::string out;
    // With A set to 1, "%A%x%%" gives "1x%". Inserted text is not scanned again, so a percent sign
    // inside a variable's value stays as it is; an unpaired one in the script fails.
    while (true) {
      size_t open = text.find('%');
      out += text.substr(0, open);
      if (open == std::string_view::npos) return out;
      size_t close = text.find('%', open + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view name = text.substr(open + 1, close - open - 1);
      if (name.empty()) {
        out.push_back('%');
      } else {
        auto it = variables_.find(name);
        if (it == variables_.end()) return std::nullopt;
        out += it->second;
      }
      text.remove_prefix(close + 1);
    }
  }

  std::optional<std::string> Name() {
    const Token* t = Peek();
    if (!t || (t->kind != TokenKind::Word && t->kind != TokenKind::Quoted)) return std::nullopt;
    ++pos_;
    return Substitute(t->text);
  }

  // "s 'text'", "d 'number'" or "b 'hex'".
  std::optional<Value> ValueSpec() {
    const Token* type = Peek();
    const Token* data = Peek(1);
    if (!type || type->kind != TokenKind::Word || !data || data->kind != TokenKind::Quoted) return std::nullopt;
    pos_ += 2;
    auto text = Substitute(data->text);
    if (!text) return std::nullopt;
    if (SameWord(type->text, "s")) {
      // A zero inside would end the string early for a reader that stops at the first one; a
      // variable's value can bring one in as well as the script.
      if (text->find('\0') != std::string::npos) return std::nullopt;
      return MakeValue(REG_SZ, reinterpret_cast<const BYTE*>(text->data()), static_cast<DWORD>(text->size()));
    }
    if (SameWord(type->text, "d")) {
      auto number = ParseNumber(*text);
      if (!number) return std::nullopt;
      return MakeValue(REG_DWORD, reinterpret_cast<const BYTE*>(&*number), 4);
    }
    if (SameWord(type->text, "b")) {
      if (text->size() % 2 != 0) return std::nullopt;
      std::string bytes;
      // Two digits make one byte, high half first: 0aFF gives the bytes 10 and 255. The even
      // length checked above keeps i + 1 in range, and empty text gives no bytes.
      for (size_t i = 0; i < text->size(); i += 2) {
        int hi = HexDigit((*text)[i]), lo = HexDigit((*text)[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
      }
      return MakeValue(REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    return std::nullopt;
  }

  // Entries up to and including the closing brace. `owner` receives named
  // values; null where values are not allowed (directly under a root).
  bool Body(std::vector<ScriptKey>& keys, ScriptKey* owner, size_t depth) {
    if (depth > kMaxNesting) return false;
    while (true) {
      const Token* t = Peek();
      if (!t) return false;
      if (t->kind == TokenKind::Close) {
        ++pos_;
        return true;
      }
      // Keywords are tested on the raw token, so a quoted name or one that comes from a variable
      // is never taken as one.
      if (AtKeyword("val")) {
        if (!owner) return false;
        ++pos_;
        auto name = Name();
        if (!name || name->size() > kMaxValueNameSize || !Expect(TokenKind::Equals)) return false;
        auto value = ValueSpec();
        if (!value) return false;
        // owner is the key still being built in the calling Body, which moves it into its list
        // only after this call returns, so the pointer stays valid while lists grow.
        owner->values.emplace_back(std::move(*name), std::move(*value));
        continue;
      }
      ScriptKey key;
      if (AtKeyword("NoRemove")) {
        key.mode = KeyMode::NoRemove;
      } else if (AtKeyword("ForceRemove")) {
        key.mode = KeyMode::ForceRemove;
      } else if (AtKeyword("Delete")) {
        key.mode = KeyMode::Delete;
      }
      if (key.mode != KeyMode::Normal) ++pos_;
      auto name = Name();
      std::vector<std::string> parts;
      // parts serves only to check the components; the name is kept whole and split again when it
      // is applied. AppendPath stops at the first zero byte, so a zero is looked for separately.
      if (!name || name->empty() || AppendPath(name->c_str(), parts) != ERROR_SUCCESS ||
          name->find('\0') != std::string::npos)
        return false;
      key.name = std::move(*name);
      if (Expect(TokenKind::Equals)) {
        key.default_value = ValueSpec();
        if (!key.default_value) return false;
      }
      // The braces are optional: a key without them ends here, and the next token starts a new
      // entry or closes the list.
      if (Expect(TokenKind::Open) && !Body(key.subkeys, &key, depth + 1)) return false;
      keys.push_back(std::move(key));
    }
  }

  std::vector<Token> tokens_;
  // Held by reference, so the caller's map must outlive the parser.
  const ScriptVariables& variables_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<ScriptTree>> ParseScript(std::string_view script, const ScriptVariables& variables) {
  auto tokens = Tokenize(script);
  if (!tokens) return std::nullopt;
  return Parser(std::move(*tokens), variables).Script();
}

}  // namespace registry::detail
