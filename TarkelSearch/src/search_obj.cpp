/*
 * Keeps the restrictions a script creates in tables by index, turns a chosen set into queries,
 * posts them and holds the reply for the script to read. A script creates property, around and set
 * records, wraps them as restrictions, registers those into a set's slots and then calls Search.
 * Run does the work: it fires the connect event, builds one query per alternative, posts them,
 * merges the replies and fires the disconnect event. The page answers both events through
 * put_ConnectResult and put_DisconnectResult while they are being fired. Text is held in code page
 * 932 and converted at the interface.
 */
#include "search_obj.h"

#include "ansi_text.h"
#include "reply_merge.h"

#include <automation/variant.h>
#include <kernel/codepage.h>
#include <kernel/width.h>
#include <registry/registry.h>

#include <ctime>

namespace tarkel_search {
namespace {

constexpr char kSettingsKey[] = "Software\\Velmora Corporation\\ZendraNet\\1.0\\ZUMSearch";
constexpr char kDefaultSearchUrl[] = "https://localhost/Zendra/srch-bin/searchspot.cgi";
// The size is compared with "<", so a configured URL of 511 bytes is taken and one of 512 leaves
// the default in place.
constexpr size_t kSearchMethodBytes = 512;
constexpr LONG kMaxReturnCount = 200;
// Texts the width conversions take, in bytes of code page 932.
constexpr size_t kMaxConversionBytes = 1023;
// The most queries one search may run for its "or" alternatives.
constexpr size_t kMaxAlternatives = 16;

// Search return codes.
constexpr LONG kDone = 0;
// Search returns this one together with E_INVALIDARG; the codes below come from Run and go out
// under S_OK, so a script has to look at RetVal.
constexpr LONG kNoSet = -1;
constexpr LONG kNotConnected = -2;
constexpr LONG kNotDisconnected = -3;
constexpr LONG kBuildFailed = -4;
constexpr LONG kPostFailed = -6;

HRESULT Out(LONG* out, LONG value) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// The reply's text: UTF-8 when it says so, else code page 932.
std::u16string ReplyText(const std::string& body) {
  // Only the first 200 bytes are looked at, which is where an XML declaration stands. The encoding
  // name counts in double quotes and in all upper or all lower case; otherwise the text is read as
  // code page 932.
  const std::string_view head = std::string_view(body).substr(0, 200);
  const bool utf8 = head.rfind("\xEF\xBB\xBF", 0) == 0 || head.find("encoding=\"UTF-8\"") != std::string_view::npos ||
                    head.find("encoding=\"utf-8\"") != std::string_view::npos;
  if (utf8) return kernel::Utf8ToUtf16Lossy(body);
  // One UTF-16 unit per byte is enough room, as a code page 932 character of one or two bytes
  // becomes one unit; the resize then cuts the rest. An empty body skips the call, which fails on
  // a length of zero.
  std::u16string wide(body.size(), u'\0');
  const int count = body.empty() ? 0
                                 : MultiByteToWideChar(932, 0, body.data(), static_cast<int>(body.size()), wide.data(),
                                                       static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(count));
  return wide;
}

HRESULT Convert(BSTR text, DWORD flags, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::string ansi = ToAnsi(text);
  // The limit counts bytes, not characters: 511 two-byte characters (1022 bytes) pass and 512
  // (1024 bytes) do not.
  if (ansi.size() > kMaxConversionBytes) return E_INVALIDARG;
  return ToBstr(kernel::MapCp932(ansi, flags), out);
}

}  // namespace

// The defaults are set first, so a registry value that is absent or too long leaves a usable
// setting. The URL read here keeps the target's configured state, unlike one set through
// put_CgiBaseUrl.
SearchObj::SearchObj() : temp_file_(time(nullptr)) {
  AddConnectionPoint(&events_);
  query_settings_.data_source = "ZUM_ALL";
  target_.url = kDefaultSearchUrl;
  target_.user_name = "ZEL1User";
  if (auto method = registry::ReadText(HKEY_CURRENT_USER, kSettingsKey, "SearchMethod");
      method && method->size() < kSearchMethodBytes) {
    target_.url = ToAnsi(kernel::Utf8ToUtf16Lossy(*method));
  }
  if (auto count = registry::ReadDword(HKEY_CURRENT_USER, kSettingsKey, "SearchReturnMaxNo")) {
    query_settings_.return_count = static_cast<LONG>(*count);
  }
  if (auto remove = registry::ReadDword(HKEY_CURRENT_USER, kSettingsKey, "DeleteTemporaryFile")) {
    // Only the value 1 turns deletion on and any other number turns it off; with no value the
    // temporary file's own default stands.
    temp_file_.set_delete_at_end(*remove == 1);
  }
}

template <class Record>
LONG SearchObj::Add(Table<Record>& table, LONG& counter, std::shared_ptr<const Record> record) {
  // Indexes start at 0 and are not reused after a deletion, so an old index held by a script
  // cannot come to mean a newer record.
  const LONG index = counter++;
  table[index] = std::move(record);
  return index;
}

template <class Record>
HRESULT SearchObj::Remove(Table<Record>& table, LONG index, LONG* RetVal) {
  // An unknown index is not an error: the call still returns S_OK and RetVal is 1 instead of 0.
  return Out(RetVal, table.erase(index) == 1 ? 0 : 1);
}

HRESULT SearchObj::CreatePropertyRestriction(VARIANT_BOOL bOr, BSTR Name, BSTR InequalistySign, VARIANT Value,
                                             LONG* RetVal) {
  // Tested before anything is added, so a call that cannot report its index does not use one up.
  if (RetVal == nullptr) return E_POINTER;
  const std::optional<Operator> op = OperatorOf(ToAnsi(InequalistySign));
  if (!op) return E_INVALIDARG;
  // The value's text form; a value that has none is refused here rather than
  // sent as nothing.
  VARIANT text;
  VariantInit(&text);
  // The text is a new BSTR owned by this method; ToAnsi has to read it before VariantClear frees
  // it.
  if (FAILED(VariantChangeType(&text, &Value, 0, VT_BSTR))) return E_INVALIDARG;
  auto record = std::make_shared<PropertyRecord>();
  record->or_flag = bOr != VARIANT_FALSE;
  record->name = ToAnsi(Name);
  record->op = *op;
  record->value = ToAnsi(text.bstrVal);
  VariantClear(&text);
  return Out(RetVal, Add<PropertyRecord>(properties_, property_counter_, std::move(record)));
}

HRESULT SearchObj::CreateAroundRestriction(VARIANT_BOOL bOr, LONG Latitude, LONG Longitude, ULONG Radius,
                                           LONG* RetVal) {
  if (RetVal == nullptr) return E_POINTER;
  // The script passes latitude first, but the record's fields begin with longitude, so the two
  // change places here.
  auto record = std::make_shared<AroundRecord>(AroundRecord{bOr != VARIANT_FALSE, Longitude, Latitude, Radius});
  return Out(RetVal, Add<AroundRecord>(arounds_, around_counter_, std::move(record)));
}

HRESULT SearchObj::CreateRestrictionset(VARIANT_BOOL bOr, LONG Count, LONG* RetVal) {
  if (RetVal == nullptr) return E_POINTER;
  if (Count < 0 || Count > kMaxSetMembers) return E_INVALIDARG;
  auto record = std::make_shared<SetRecord>();
  record->or_flag = bOr != VARIANT_FALSE;
  // All Count slots start null and the vector never grows: a set made with 3 takes three members
  // at most, and one made with 0 takes none.
  record->slots = std::make_shared<MemberSlots>(static_cast<size_t>(Count));
  return Out(RetVal, Add<SetRecord>(sets_, set_counter_, std::move(record)));
}

HRESULT SearchObj::CreateRestriction(BSTR rt, LONG RestrictionIndex, LONG* RetVal) {
  if (RetVal == nullptr) return E_POINTER;
  const std::optional<Kind> kind = KindOf(ToAnsi(rt));
  if (!kind) return E_INVALIDARG;
  // The empty property record is only a placeholder; wrap replaces it with the record of the
  // requested kind before the restriction is stored.
  auto restriction = std::make_shared<Restriction>(Restriction{*kind, PropertyRecord{}});
  // The record is copied, so deleting its original index afterwards does not affect the
  // restriction.
  const auto wrap = [&](const auto& table) {
    const auto found = table.find(RestrictionIndex);
    if (found == table.end()) return false;
    restriction->record = *found->second;  // a set's copy shares its member slots
    return true;
  };
  // The kind picks the table, since each table counts from 0: index 0 with "PR" and index 0 with
  // "AR" are different records.
  const bool found = *kind == Kind::Property ? wrap(properties_) : *kind == Kind::Around ? wrap(arounds_) : wrap(sets_);
  if (!found) {
    *RetVal = -1;
    return E_INVALIDARG;
  }
  return Out(RetVal, Add<Restriction>(restrictions_, restriction_counter_, std::move(restriction)));
}

HRESULT SearchObj::RegisterRestrictionset(LONG RestrictionsetIndex, LONG RestrictionIndex, LONG* RetVal) {
  if (RetVal == nullptr) return E_POINTER;
  const auto set = sets_.find(RestrictionsetIndex);
  const auto member = restrictions_.find(RestrictionIndex);
  // A set never holds itself, however deeply: it could not be searched.
  if (set == sets_.end() || member == restrictions_.end() || WouldContain(*member->second, set->second->slots.get())) {
    *RetVal = -1;
    return E_INVALIDARG;
  }
  // The first free slot takes the member, so registration order is the order in which Alternatives
  // reads the "or" flags. The slot vector is shared, so restrictions already wrapping this set see
  // the new member too. RetVal is -2 when no slot is free.
  for (std::shared_ptr<const Restriction>& slot : *set->second->slots) {
    if (!slot) {
      slot = member->second;
      *RetVal = 0;
      return S_OK;
    }
  }
  *RetVal = -2;
  return E_INVALIDARG;
}

HRESULT SearchObj::DeletePropertyRestriction(LONG index, LONG* RetVal) { return Remove(properties_, index, RetVal); }
HRESULT SearchObj::DeleteAroundRestriction(LONG index, LONG* RetVal) { return Remove(arounds_, index, RetVal); }
HRESULT SearchObj::DeleteRestrictionset(LONG index, LONG* RetVal) { return Remove(sets_, index, RetVal); }
HRESULT SearchObj::DeleteRestriction(LONG index, LONG* RetVal) { return Remove(restrictions_, index, RetVal); }

HRESULT SearchObj::RefleshRestriction(LONG*) {
  // The counters are left alone, so indexes handed out before the clearing stay unknown
  // afterwards.
  properties_.clear();
  arounds_.clear();
  sets_.clear();
  restrictions_.clear();
  return S_OK;
}

// The invoker's result is dropped; what the page decides comes back through the two result
// properties instead.
void SearchObj::FireEvent(HRESULT (*invoke)(IDispatch*)) {
  events_.Fire([&](IDispatch* sink) { invoke(sink); });
}

LONG SearchObj::Run(const SetRecord& set, bool post) {
  // Zero reopens put_ConnectResult, which refuses a second answer. The page must set 1 before the
  // event returns, because the value is read right after it. Without a post the event is still
  // fired, but its answer is not looked at.
  connect_result_ = 0;
  FireEvent(&_ISearchObjEventsInvoker::OnPrepareConnect);
  if (post && connect_result_ != 1) return kNotConnected;

  const std::string prefix = "?App=" + app_ + "&";
  LONG result = kDone;
  const std::optional<std::vector<Conjunction>> alternatives = Alternatives(set, kMaxAlternatives);
  std::vector<std::string> queries;
  // Too many alternatives leave no query to show, so the query string is just the prefix with the
  // application name.
  if (!alternatives) {
    query_string_ = prefix;
    result = kBuildFailed;
  } else {
    // Even an empty set yields one empty conjunction, so queries has an element when front() or
    // back() is taken below.
    for (const Conjunction& alternative : *alternatives) {
      const BuiltQuery built = BuildQuery(alternative, query_settings_);
      queries.push_back(prefix + built.text);
      // The query is stored before this test, so back() is the one that failed and the script can
      // read it.
      if (built.failed) {
        result = kBuildFailed;
        break;
      }
    }
    // The first alternative's query stands for the search (a search without
    // "or" has only the one).
    query_string_ = result == kBuildFailed ? queries.back() : queries.front();
  }
  if (result == kDone) {
    // Set only after every query was built; a failed build leaves the URL of the previous search.
    cgi_query_url_ = target_.url + query_string_;
    if (post) {
      std::vector<std::string> replies;
      // Posting stops at the first failure, and the size comparison below then rejects the partial
      // result: with 3 queries and the second failing, 1 reply is not 3, so nothing is merged.
      for (const std::string& query : queries) {
        std::optional<std::string> reply = PostQuery(target_, query);
        if (!reply) break;
        replies.push_back(std::move(*reply));
      }
      const std::optional<std::string> merged = replies.size() == queries.size() ? MergeReplies(replies) : std::nullopt;
      // A failed post or merge empties the result, so the reply of an earlier search is not taken
      // for this one's.
      result_xml_ = merged ? ToAnsi(ReplyText(*merged)) : std::string();
      if (!merged) result = kPostFailed;
    }
  }
  // A run without a post ends here, with no disconnect event.
  if (!post) return result;
  disconnect_result_ = 0;
  FireEvent(&_ISearchObjEventsInvoker::OnDisconnect);
  // A missing confirmation outweighs the search's own outcome: after a failed post (-6) without an
  // answer of 1, the script gets -3.
  return disconnect_result_ == 1 ? result : kNotDisconnected;
}

HRESULT SearchObj::Search(LONG RestrictionsetIndex, BSTR HttpReq, LONG* RetVal) {
  if (RetVal == nullptr) return E_POINTER;
  const std::string mode = ToAnsi(HttpReq);
  // The mode is matched exactly and before the set is looked up; another text is refused with
  // RetVal untouched.
  if (mode != "HTTP_ON" && mode != "HTTP_OFF") return E_INVALIDARG;
  const auto set = sets_.find(RestrictionsetIndex);
  if (set == sets_.end()) {
    *RetVal = kNoSet;
    return E_INVALIDARG;
  }
  // The set stays alive through the run, even when a sink deletes it.
  const std::shared_ptr<const SetRecord> running = set->second;
  *RetVal = Run(*running, mode == "HTTP_ON");
  return S_OK;
}

HRESULT SearchObj::get_App(BSTR* pVal) { return ToBstr(app_, pVal); }
HRESULT SearchObj::put_App(BSTR newVal) {
  app_ = ToAnsi(newVal);
  return S_OK;
}
HRESULT SearchObj::get_DataSrc(BSTR* pVal) { return ToBstr(query_settings_.data_source, pVal); }
HRESULT SearchObj::put_DataSrc(BSTR newVal) {
  query_settings_.data_source = ToAnsi(newVal);
  return S_OK;
}
HRESULT SearchObj::get_RtnNum(LONG* pVal) { return Out(pVal, query_settings_.return_count); }
HRESULT SearchObj::put_RtnNum(LONG newVal) {
  // 200 is accepted; 201 is refused and the previous count stays.
  if (newVal > kMaxReturnCount) return E_INVALIDARG;
  query_settings_.return_count = newVal;
  return S_OK;
}
HRESULT SearchObj::get_Serial(BSTR*) { return S_OK; }
HRESULT SearchObj::put_Serial(BSTR) { return S_OK; }
HRESULT SearchObj::get_ResultXml(BSTR* pVal) { return ToBstr(result_xml_, pVal); }
HRESULT SearchObj::put_ConnectResult(LONG newVal) {
  // The first nonzero answer stands until the next Run resets it to 0. Setting 0 is accepted but
  // leaves the question open.
  if (connect_result_ != 0) return E_INVALIDARG;
  connect_result_ = newVal;
  return S_OK;
}
HRESULT SearchObj::put_DisconnectResult(LONG newVal) {
  if (disconnect_result_ != 0) return E_INVALIDARG;
  disconnect_result_ = newVal;
  return S_OK;
}
HRESULT SearchObj::get_QueryString(BSTR* pVal) { return ToBstr(query_string_, pVal); }
HRESULT SearchObj::get_CgiQueryUrl(BSTR* pVal) { return ToBstr(cgi_query_url_, pVal); }
HRESULT SearchObj::get_CgiBaseUrl(BSTR* pVal) { return ToBstr(target_.url, pVal); }
HRESULT SearchObj::put_CgiBaseUrl(BSTR newVal) {
  // A URL the page chose gets no credentials.
  target_.url = ToAnsi(newVal);
  // Nothing sets this back to true, so it holds for the rest of the object's life, even if the
  // user name and password are set later.
  target_.configured = false;
  return S_OK;
}
HRESULT SearchObj::get_Authorize(BSTR* pVal) {
  return ToBstr(BasicAuthorization(target_.user_name, target_.password), pVal);
}
HRESULT SearchObj::WriteTempFile(BSTR newVal, LONG* RetVal) {
  // A failed write still returns S_OK; the script learns of it from a nonzero RetVal.
  if (RetVal == nullptr) return E_POINTER;
  *RetVal = temp_file_.Write(ToAnsi(newVal));
  return S_OK;
}
HRESULT SearchObj::get_TempFileFullPath(BSTR* pVal) {
  // The path is UTF-8, unlike the code page 932 texts of the other properties, so it has its own
  // conversion. Detach hands the string to the caller, who frees it.
  if (pVal == nullptr) return E_POINTER;
  *pVal = automation::Bstr(kernel::Utf8ToUtf16Lossy(temp_file_.path())).Detach();
  return S_OK;
}
HRESULT SearchObj::put_AuthorizeUser(BSTR newVal) {
  target_.user_name = ToAnsi(newVal);
  return S_OK;
}
HRESULT SearchObj::put_AuthorizePassword(BSTR newVal) {
  target_.password = ToAnsi(newVal);
  return S_OK;
}
HRESULT SearchObj::ConvHalf2Full(BSTR halfVal, BSTR* pVal) { return Convert(halfVal, LCMAP_FULLWIDTH, pVal); }
HRESULT SearchObj::ConvFull2Half(BSTR fullVal, BSTR* pVal) { return Convert(fullVal, LCMAP_HALFWIDTH, pVal); }

}  // namespace tarkel_search
