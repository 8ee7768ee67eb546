// The text the page's script and the bridge exchange.
//
// A page sends a request as the query of a synchronous request to the bridge
// scheme. It is ASCII: an operation word and fields, each field after '!'.
// A field is one typed value:
//   u  undefined        n  null          t / f  true / false
//   i<int32>            an integer, optional '-' and decimal digits
//   d<text>             a number that is not an int32, as script prints it
//   s<text>             a string
//   o<id>               one of our objects the page holds (a handle)
//   j<id>               one of the page's own objects
// Text keeps A-Z a-z 0-9 - _ . ~ as they are and writes every other UTF-16
// unit as '*' and four hexadecimal digits, so a request never needs URL
// escaping and any string, unpaired surrogates too, passes unchanged.
//
// The request's address names the document it comes from ("/t<token>").
// Operations (the first field names the object where there is one):
//   get!o<h>!s<name>            a property, or "a method" when it is one
//   put!o<h>!s<name>!<value>    sets a property
//   call!o<h>!s<name>!<arg>...  calls a method (an empty name: the default)
//   new!s<progid>               creates an object by programmatic identifier
//   enum!o<h>                   starts enumerating a collection
//   next!o<e>                   the enumerator's next item
//   free!o<h>...                the page dropped these handles
//   advise!o<h>!s<event>!j<f>   runs the page's function f on the object's
//                               event (true), or answers false: no such event
//   unadvise!o<h>!s<event>!j<f> no longer
//   ret!<value>                 what a call into the page returned
//   err!s<text>[!i<HRESULT>]    a call into the page failed
//   hello                       a new document starts
//
// Replies are JSON, which the page's script reads with JSON.parse:
//   {"r":V}                       the result
//   {"m":1}                       the member asked for is a method
//   {"end":1}                     the enumeration is over
//   {"e":<HRESULT>,"d":"text"}    the call failed
//   {"c":<id>,"n":"name","k":<DISPATCH_ kind>,"a":[V...]}
//                                 run this on the page's object <id> first,
//                                 then send ret or err
// where V is null, true, false, a number, a string, {"u":1} (undefined),
// {"o":<h>} (our object) or {"j":<id>} (the page's own object).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

enum class BridgeOp { kGet, kPut, kCall, kNew, kEnum, kNext, kFree, kAdvise, kUnadvise, kReturn, kError, kHello };

struct BridgeValue {
  enum class Kind { kUndefined, kNull, kBool, kInt, kDouble, kString, kObject, kScriptObject };
  Kind kind = Kind::kUndefined;
  bool boolean = false;
  int32_t integer = 0;  // kInt; the id of kObject and kScriptObject
  double number = 0;
  std::u16string text;
};

struct BridgeRequest {
  BridgeOp op = BridgeOp::kGet;
  std::vector<BridgeValue> fields;
};

// Requests longer than this, or with more fields, are refused.
inline constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;
inline constexpr size_t kMaxRequestFields = 1024;

// Reads a request; nothing when it is malformed in any way.
std::optional<BridgeRequest> ParseBridgeRequest(std::string_view text);

// Writes `text` as a JSON string literal (quotes included), ASCII only.
void AppendJsonString(std::u16string_view text, std::string* out);

}  // namespace browser
