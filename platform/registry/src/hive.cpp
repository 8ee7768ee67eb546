/*
 * Turns a hive tree into its text form and back, and brings the bytes of a set call into the
 * stored form both directions share. Writing walks the tree depth first and gives each key its
 * full path, so reading needs no nesting: it cuts off a line, splits it into words, and keeps a
 * pointer to the key named last, which receives the value lines that follow. Values made from a
 * caller's bytes and from a file's words get the same byte layout, which the writer relies on
 * without checking. Reading is all or nothing: one malformed line refuses the whole text.
 */
#include "hive.h"

#include <registry/registry.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace registry::detail {
namespace {

constexpr std::string_view kHeader = "zendranet-registry 1";

struct TypeName {
  DWORD type;
  std::string_view name;
};
// These names are part of the file format, so renaming one makes existing hive files unreadable. A
// type must be listed here to be read back, because ParseHive refuses a line whose type word
// TypeOfName does not find.
constexpr std::array<TypeName, 5> kTypeNames{{{REG_SZ, "sz"},
                                              {REG_EXPAND_SZ, "expand_sz"},
                                              {REG_MULTI_SZ, "multi_sz"},
                                              {REG_DWORD, "dword"},
                                              {REG_BINARY, "binary"}}};

std::string_view NameOfType(DWORD type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return {};
}

std::optional<DWORD> TypeOfName(std::string_view name) {
  for (const auto& t : kTypeNames)
    if (t.name == name) return t.type;
  return std::nullopt;
}

// The texts of a REG_MULTI_SZ value in its stored form.
std::vector<std::string_view> SplitMulti(std::string_view data) {
  // An empty text ends the list, so whatever follows two zeros in a row is dropped: a, zero, b,
  // zero, zero, c gives a and b. A last text without its zero is still taken, which lets MakeValue
  // pass raw caller bytes. The views point into the caller's bytes and last only as long as those
  // do.
  std::vector<std::string_view> texts;
  while (!data.empty() && data.front() != '\0') {
    size_t end = data.find('\0');
    texts.push_back(data.substr(0, end));
    data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
  }
  return texts;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the c < 0x20 test
    // and be escaped; the unsigned copy prevents that. Line feeds must be escaped, since ParseHive
    // cuts the text into lines before it looks at quotes.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      // Room for four characters and the terminating zero: byte 0x0A becomes \x0a.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
}

void SerializeKey(const Key& key, std::vector<std::string_view>& path, std::string& out) {
  // A root without values gets no line, as reading starts with a root anyway. Other keys are
  // written even when empty, or they would vanish on the next load.
  if (!path.empty() || !key.values.empty()) {
    out += "key";
    for (std::string_view part : path) {
      out.push_back(' ');
      AppendQuoted(out, part);
    }
    out.push_back('\n');
  }
  for (const auto& [name, value] : key.values) {
    out += "value ";
    AppendQuoted(out, name);
    out.push_back(' ');
    out += NameOfType(value.type);
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
      out.push_back(' ');
      // Leaves out the stored terminating zero. The size is at least 1 here because MakeValue and
      // ParseValueData both append that zero, even to an empty text; a text value built without it
      // would make the subtraction wrap.
      AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
    } else if (value.type == REG_MULTI_SZ) {
      for (std::string_view text : SplitMulti(value.data)) {
        out.push_back(' ');
        AppendQuoted(out, text);
      }
    } else if (value.type == REG_DWORD) {
      DWORD number;
      std::memcpy(&number, value.data.data(), 4);
      out += ' ' + std::to_string(number);
    } else if (!value.data.empty()) {
      // An empty binary value ends after its type word, and ParseValueData reads zero words back
      // as zero bytes.
      out.push_back(' ');
      AppendHex(out, value.data);
    }
    out.push_back('\n');
  }
  for (const auto& [name, sub] : key.subkeys) {
    // The path holds views of names owned by the tree, and each level removes what it added, so
    // one vector serves the whole walk.
    path.push_back(name);
    SerializeKey(sub, path, out);
    path.pop_back();
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> ParseHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

// Splits one line into words: quoted texts (unescaped) and bare words, one
// space apart. nullopt when the line is malformed.
std::optional<std::vector<std::string>> SplitLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (!words.empty()) {
      if (line[i] != ' ') return std::nullopt;
      // A space must be followed by another word, so a trailing space makes the line malformed.
      if (++i >= line.size()) return std::nullopt;
    }
    std::string word;
    if (line[i] != '"') {
      size_t end = line.find(' ', i);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(line.substr(i, end - i));
      i = end;
      continue;
    }
    ++i;
    while (true) {
      if (i >= line.size()) return std::nullopt;
      char c = line[i++];
      if (c == '"') break;
      if (c != '\\') {
        word.push_back(c);
        continue;
      }
      if (i >= line.size()) return std::nullopt;
      char e = line[i++];
      if (e == '\\' || e == '"') {
        word.push_back(e);
      } else if (e == 'x' && i + 2 <= line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
        // An escape can produce any byte, including zero, so callers that store texts or names
        // have to check for zeros themselves.
        word.push_back(static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1])));
        i += 2;
      } else {
        return std::nullopt;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<DWORD> ParseDword(std::string_view text) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so the range test
  // after the loop is reliable.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<DWORD>(n);
}

// The stored value of a "value" line's words after the type.
std::optional<Value> ParseValueData(DWORD type, const std::vector<std::string>& words, size_t first) {
  size_t count = words.size() - first;
  std::string data;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (count != 1 || words[first].find('\0') != std::string::npos) return std::nullopt;
      data = words[first];
      data.push_back('\0');
      break;
    case REG_MULTI_SZ:
      for (size_t i = first; i < words.size(); ++i) {
        // An empty text would read as the end of the list and hide those after it. For "one" "two"
        // the loop and the final zero give 4 + 4 + 1 = 9 bytes; no words at all give a single
        // zero.
        if (words[i].empty() || words[i].find('\0') != std::string::npos) return std::nullopt;
        data += words[i];
        data.push_back('\0');
      }
      data.push_back('\0');
      break;
    case REG_DWORD: {
      auto n = count == 1 ? ParseDword(words[first]) : std::nullopt;
      if (!n) return std::nullopt;
      data.assign(reinterpret_cast<const char*>(&*n), 4);
      break;
    }
    default: {
      auto bytes = count == 1 ? ParseHex(words[first]) : (count == 0 ? std::optional<std::string>("") : std::nullopt);
      if (!bytes) return std::nullopt;
      data = std::move(*bytes);
    }
  }
  return Value{type, std::move(data)};
}

}  // namespace

std::optional<Value> MakeValue(DWORD type, const BYTE* data, DWORD size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  std::string stored;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // Without a zero in the input, find gives npos and substr takes everything. The four bytes
      // a, b, zero, c are stored as a, b, zero; null data is stored as just the zero.
      stored = bytes.substr(0, bytes.find('\0'));
      stored.push_back('\0');
      break;
    case REG_MULTI_SZ:
      for (std::string_view text : SplitMulti(bytes)) {
        stored += text;
        stored.push_back('\0');
      }
      stored.push_back('\0');
      break;
    case REG_DWORD:
      if (bytes.size() != 4) return std::nullopt;
      stored = bytes;
      break;
    case REG_BINARY: stored = bytes; break;
    default: return std::nullopt;
  }
  return Value{type, std::move(stored)};
}

std::string SerializeHive(const Key& root) {
  std::string out(kHeader);
  out.push_back('\n');
  std::vector<std::string_view> path;
  SerializeKey(root, path, out);
  return out;
}

std::optional<Key> ParseHive(std::string_view text) {
  Key root;
  if (text.empty()) return root;  // an empty file is an empty hive
  Key* current = &root;
  bool header = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
      continue;
    }
    auto words = SplitLine(line);
    if (!words || words->empty()) return std::nullopt;
    if ((*words)[0] == "key") {
      if (words->size() - 1 > kMaxKeyDepth) return std::nullopt;
      // Each key line starts again from the root, whatever key came before it. Value lines ahead
      // of the first key line therefore belong to the root.
      current = &root;
      for (size_t i = 1; i < words->size(); ++i) {
        if (!IsValidKeyName((*words)[i])) return std::nullopt;
        // Creates missing parents on the way and reuses keys already there, so a repeated key line
        // adds to the same key. The pointer stays good while siblings are inserted because
        // std::map does not move its elements.
        current = &current->subkeys.try_emplace((*words)[i]).first->second;
      }
    } else if ((*words)[0] == "value" && words->size() >= 3) {
      const std::string& name = (*words)[1];
      auto type = TypeOfName((*words)[2]);
      if (!type || name.size() > kMaxValueNameSize || name.find('\0') != std::string::npos) return std::nullopt;
      auto value = ParseValueData(*type, *words, 3);
      if (!value) return std::nullopt;
      // For a repeated name the last value wins, while the spelling of the first one is kept.
      current->values.insert_or_assign(name, std::move(*value));
    } else {
      return std::nullopt;
    }
  }
  if (!header) return std::nullopt;
  return root;
}

}  // namespace registry::detail
