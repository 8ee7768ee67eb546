// The search object of the search page: restrictions built by script, the
// query made from a restriction set, its post to the search service with the
// page's handshake around it, and the reply.
#pragma once

#include "query_builder.h"
#include "restrictions.h"
#include "search_request.h"
#include "search_temp_file.h"

#include <TarkelSearch/TarkelSearch.h>
#include <automation/dispatch.h>
#include <automation/event_point.h>
#include <com/connection_point.h>
#include <com/object.h>

#include <map>
#include <memory>
#include <string>

namespace tarkel_search {

// Script holds only numbers; the records behind them are shared, so deleting an index drops the
// table's hold and not a record that a set or a running search still uses. The events are fired
// from inside Search, so a page can call back into this object before Search returns.
class SearchObj : public com::Object<automation::DualImpl<ISearchObj>, com::ConnectionPointContainerImpl> {
 public:
  SearchObj();

  HRESULT CreatePropertyRestriction(VARIANT_BOOL bOr, BSTR Name, BSTR InequalistySign, VARIANT Value,
                                    LONG* RetVal) override;
  HRESULT CreateAroundRestriction(VARIANT_BOOL bOr, LONG Latitude, LONG Longitude, ULONG Radius, LONG* RetVal) override;
  HRESULT CreateRestrictionset(VARIANT_BOOL bOr, LONG Count, LONG* RetVal) override;
  // Copies the record at the index into a restriction, the only form RegisterRestrictionset
  // accepts.
  HRESULT CreateRestriction(BSTR rt, LONG RestrictionIndex, LONG* RetVal) override;
  HRESULT RegisterRestrictionset(LONG RestrictionsetIndex, LONG RestrictionIndex, LONG* RetVal) override;
  HRESULT DeletePropertyRestriction(LONG PropertyRestrictionIndex, LONG* RetVal) override;
  HRESULT DeleteAroundRestriction(LONG AroundRestrictionIndex, LONG* RetVal) override;
  HRESULT DeleteRestrictionset(LONG RestrictionsetIndex, LONG* RetVal) override;
  HRESULT DeleteRestriction(LONG RestrictionIndex, LONG* RetVal) override;
  HRESULT RefleshRestriction(LONG* RetVal) override;
  // RetVal gets 0 or a negative search code; HttpReq must be "HTTP_ON" to post or "HTTP_OFF" to
  // only build the query.
  HRESULT Search(LONG RestrictionsetIndex, BSTR HttpReq, LONG* RetVal) override;
  HRESULT get_App(BSTR* pVal) override;
  HRESULT put_App(BSTR newVal) override;
  HRESULT get_DataSrc(BSTR* pVal) override;
  HRESULT put_DataSrc(BSTR newVal) override;
  HRESULT get_RtnNum(LONG* pVal) override;
  HRESULT put_RtnNum(LONG newVal) override;
  HRESULT get_Serial(BSTR* pVal) override;
  HRESULT put_Serial(BSTR newVal) override;
  HRESULT get_ResultXml(BSTR* pVal) override;
  HRESULT put_ConnectResult(LONG newVal) override;
  HRESULT put_DisconnectResult(LONG newVal) override;
  HRESULT get_QueryString(BSTR* pVal) override;
  HRESULT get_CgiQueryUrl(BSTR* pVal) override;
  HRESULT get_CgiBaseUrl(BSTR* pVal) override;
  HRESULT put_CgiBaseUrl(BSTR newVal) override;
  HRESULT get_Authorize(BSTR* pVal) override;
  HRESULT WriteTempFile(BSTR newVal, LONG* RetVal) override;
  HRESULT get_TempFileFullPath(BSTR* pVal) override;
  HRESULT put_AuthorizeUser(BSTR newVal) override;
  HRESULT put_AuthorizePassword(BSTR newVal) override;
  HRESULT ConvHalf2Full(BSTR halfVal, BSTR* pVal) override;
  HRESULT ConvFull2Half(BSTR fullVal, BSTR* pVal) override;

 private:
  // Records are const once stored. The one thing that changes later is the slot vector a set
  // record points to.
  template <class Record>
  using Table = std::map<LONG, std::shared_ptr<const Record>>;

  // Adds to a table under its next index.
  template <class Record>
  LONG Add(Table<Record>& table, LONG& counter, std::shared_ptr<const Record> record);
  template <class Record>
  static HRESULT Remove(Table<Record>& table, LONG index, LONG* RetVal);
  // Runs a search of the set; its return code.
  LONG Run(const SetRecord& set, bool post);
  // Takes one of the static functions of the events invoker and runs it for the connected sinks.
  void FireEvent(HRESULT (*invoke)(IDispatch*));

  // Each table has its own counter, so the same number can name a property and a set. Nothing
  // lowers them.
  LONG property_counter_ = 0;
  LONG around_counter_ = 0;
  LONG set_counter_ = 0;
  LONG restriction_counter_ = 0;
  Table<PropertyRecord> properties_;
  Table<AroundRecord> arounds_;
  Table<SetRecord> sets_;
  Table<Restriction> restrictions_;

  std::string app_ = "ZendraNet1";
  QuerySettings query_settings_;
  SearchTarget target_;
  // Begins with "?App="; for a search with "or" it is the first alternative's query, or the
  // failing one when a build fails.
  std::string query_string_;
  std::string cgi_query_url_;
  // Code page 932 text whatever the reply's encoding was, and empty after a failed post.
  std::string result_xml_;
  // 0 means not answered yet and 1 means go on; another value makes a posting Run return -2.
  LONG connect_result_ = 0;
  // The same scheme for the disconnect event, where a value other than 1 gives -3.
  LONG disconnect_result_ = 0;
  SearchTempFile temp_file_;
  // Initialized before the constructor's body, which registers its address as a connection point.
  automation::DispatchConnectionPoint events_{GetUnknown(), DIID__ISearchObjEvents};
};

}  // namespace tarkel_search
