#include "reply_merge.h"

#include <string_view>

namespace tarkel_search {
namespace {

// Where a root element's content begins and ends in a document.
struct RootSpan {
  size_t content_begin = 0;
  size_t content_end = 0;  // where its end tag begins
};

// The position after the first `token` from `at`, or npos.
size_t After(std::string_view text, size_t at, std::string_view token) {
  const size_t found = text.find(token, at);
  return found == std::string_view::npos ? found : found + token.size();
}

std::optional<RootSpan> FindRoot(std::string_view text) {
  size_t at = 0;
  // The prolog: declarations, processing instructions, comments, blanks.
  for (;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos || text[at] != '<') return std::nullopt;
    if (text.compare(at, 2, "<?") == 0) {
      at = After(text, at, "?>");
    } else if (text.compare(at, 4, "<!--") == 0) {
      at = After(text, at, "-->");
    } else if (text.compare(at, 2, "<!") == 0) {
      at = After(text, at, ">");
    } else {
      break;
    }
    if (at == std::string_view::npos) return std::nullopt;
  }
  const size_t name_begin = at + 1;
  const size_t name_end = text.find_first_of(" \t\r\n/>", name_begin);
  if (name_end == std::string_view::npos || name_end == name_begin) return std::nullopt;
  const std::string_view name = text.substr(name_begin, name_end - name_begin);
  // The end of the start tag; quoted attribute values may hold ">".
  char quote = 0;
  size_t tag_end = name_end;
  for (; tag_end < text.size(); ++tag_end) {
    const char c = text[tag_end];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      break;
    }
  }
  if (tag_end == text.size() || text[tag_end - 1] == '/') return std::nullopt;  // no content to merge into
  const size_t end_tag = text.rfind("</" + std::string(name));
  if (end_tag == std::string_view::npos || end_tag <= tag_end) return std::nullopt;
  return RootSpan{tag_end + 1, end_tag};
}

}  // namespace

std::optional<std::string> MergeReplies(const std::vector<std::string>& replies) {
  if (replies.empty()) return std::nullopt;
  if (replies.size() == 1) return replies.front();
  const std::optional<RootSpan> first = FindRoot(replies.front());
  if (!first) return std::nullopt;
  std::string merged = replies.front().substr(0, first->content_end);
  for (size_t i = 1; i < replies.size(); ++i) {
    const std::optional<RootSpan> root = FindRoot(replies[i]);
    if (!root) return std::nullopt;
    merged.append(replies[i], root->content_begin, root->content_end - root->content_begin);
  }
  merged.append(replies.front(), first->content_end, std::string::npos);
  return merged;
}

}  // namespace tarkel_search
