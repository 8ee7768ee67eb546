// The advise holders objects keep their sinks in, and the user type of a
// registered class: the behaviour containers rely on.
#include <com/object.h>
#include <com/taskmem.h>
#include <ole/advise_holder.h>
#include <ole/control.h>
#include <ole/stream.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records each notification as "<name>:<what>", where a data change tells
// the medium it came with.
class LoggingSink : public com::Object<IAdviseSink> {
 public:
  // The log is borrowed and has to outlive every notification; sinks that share one log show the
  // order between them.
  LoggingSink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  // Runs inside OnClose, so a test can change the holder while it is still going through its
  // sinks.
  std::function<void()> on_close;

  void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override {
    Log(medium->tymed == TYMED_ISTREAM ? "data(stream)" : "data(none)");
    // Copied out because the format belongs to the caller and may be gone after the call.
    last_aspect = format->dwAspect;
  }
  void OnViewChange(DWORD, LONG) override { Log("view"); }
  void OnRename(IMoniker*) override { Log("rename"); }
  void OnSave() override { Log("save"); }
  void OnClose() override {
    Log("close");
    if (on_close) on_close();
  }
  DWORD last_aspect = 0;

 private:
  void Log(const char* what) { log_->push_back(name_ + ":" + what); }
  std::string name_;
  std::vector<std::string>* log_;
};

// Renders only the content aspect, as a stream; counts the requests.
class StreamDataObject : public com::Object<IDataObject> {
 public:
  // Goes up on refused requests too, so a test can tell a sink that was never rendered for from
  // one whose rendering failed.
  int requests = 0;
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    ++requests;
    // Refusing leaves the medium untouched, which lets a test see what the holder passes on when
    // rendering fails.
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    medium->tymed = TYMED_ISTREAM;
    // With no release object, whoever receives the medium frees it by releasing the stream itself.
    medium->pUnkForRelease = nullptr;
    return ole::CreateMemoryStream(&medium->pstm);
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

FORMATETC Format(DWORD aspect) { return FORMATETC{1, nullptr, aspect, -1, TYMED_ISTREAM}; }

// Four sinks cover the combinations: a wants data, b declines it, c asks for an aspect that cannot
// be rendered and wants one call, and d is told at once on advising. The order in the log must be
// the order of the Advise calls.
TEST(DataAdviseHolder, TellsSinksInAdviseOrderWithTheDataEachAskedFor) {
  std::vector<std::string> log;
  com::ComPtr<IDataAdviseHolder> holder;
  ASSERT_EQ(CreateDataAdviseHolder(holder.ReleaseAndGetAddressOf()), S_OK);
  const com::ComPtr<StreamDataObject> data = com::Make<StreamDataObject>();
  const com::ComPtr<LoggingSink> a = com::Make<LoggingSink>("a", &log), b = com::Make<LoggingSink>("b", &log),
                                 c = com::Make<LoggingSink>("c", &log), d = com::Make<LoggingSink>("d", &log);
  FORMATETC content = Format(DVASPECT_CONTENT), icon = Format(4);
  DWORD cookies[4] = {};
  ASSERT_EQ(holder->Advise(data.Get(), &content, 0, a.Get(), &cookies[0]), S_OK);
  ASSERT_EQ(holder->Advise(data.Get(), &content, ADVF_NODATA, b.Get(), &cookies[1]), S_OK);
  ASSERT_EQ(holder->Advise(data.Get(), &icon, ADVF_ONLYONCE, c.Get(), &cookies[2]), S_OK);
  // Without ADVF_PRIMEFIRST, advising alone must not notify anyone.
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(holder->Advise(data.Get(), &content, ADVF_PRIMEFIRST | ADVF_NODATA, d.Get(), &cookies[3]), S_OK);
  // Priming reaches the new sink alone; a, b and c hear nothing.
  EXPECT_EQ(log, std::vector<std::string>{"d:data(none)"});
  // Cookies count up from 1, which leaves 0 free to mean no connection.
  EXPECT_EQ(cookies[0], 1u);
  EXPECT_EQ(cookies[3], 4u);

  // c asked for a format the object cannot render: told with no data, once.
  log.clear();
  EXPECT_EQ(holder->SendOnDataChange(data.Get(), 0, 0), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"a:data(stream)", "b:data(none)", "c:data(none)", "d:data(none)"}));
  // The sink is given the format it advised with, even when nothing could be rendered for it.
  EXPECT_EQ(c->last_aspect, 4u);
  // a and c caused one request each, and c's was refused; b and d declined data, so the object was
  // not asked for them.
  EXPECT_EQ(data->requests, 2);
  log.clear();
  // The flag on the send overrides what a asked for, so the request count stays at 2. c is absent
  // because its single notification is used up.
  EXPECT_EQ(holder->SendOnDataChange(data.Get(), 0, ADVF_NODATA), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"a:data(none)", "b:data(none)", "d:data(none)"}));
  EXPECT_EQ(data->requests, 2);

  // The one-time connection ended by itself after its notification, so its cookie is already
  // unknown.
  EXPECT_EQ(holder->Unadvise(cookies[2]), OLE_E_NOCONNECTION);
  EXPECT_EQ(holder->Unadvise(cookies[1]), S_OK);
  EXPECT_EQ(holder->Unadvise(cookies[1]), OLE_E_NOCONNECTION);
  EXPECT_EQ(holder->Unadvise(0), OLE_E_NOCONNECTION);
  EXPECT_EQ(holder->Advise(data.Get(), &content, 0, nullptr, &cookies[1]), E_INVALIDARG);
}

// The list is taken before a connection is dropped and must still show it. Items handed out belong
// to the caller, both the device memory and the sink reference.
TEST(DataAdviseHolder, EnumeratesASnapshotWithCopiesOfTheTargetDevice) {
  com::ComPtr<IDataAdviseHolder> holder;
  ASSERT_EQ(CreateDataAdviseHolder(holder.ReleaseAndGetAddressOf()), S_OK);
  std::vector<std::string> log;
  const com::ComPtr<LoggingSink> sink = com::Make<LoggingSink>("a", &log);
  // The name follows the header and is included in the declared size, so a copy has to carry the
  // whole structure.
  struct Device {
    DVTARGETDEVICE head;
    char16_t name[4];
  } device{{sizeof(Device), 12, 0, 0, 0, {}}, u"pdf"};
  FORMATETC format = Format(DVASPECT_CONTENT);
  format.ptd = &device.head;
  DWORD first = 0, second = 0;
  // A null data object is accepted here, as neither connection asks to be primed.
  holder->Advise(nullptr, &format, ADVF_NODATA, sink.Get(), &first);
  holder->Advise(nullptr, &format, 0, sink.Get(), &second);

  com::ComPtr<IEnumSTATDATA> list;
  ASSERT_EQ(holder->EnumAdvise(list.ReleaseAndGetAddressOf()), S_OK);
  // Comes after EnumAdvise on purpose: a list reading the live connections would now return one
  // item instead of two.
  holder->Unadvise(first);
  // Zeroed so that the third slot, which Next does not fill, has a null sink and is skipped by the
  // loop.
  STATDATA items[3] = {};
  ULONG fetched = 0;
  // Asking for 3 when 2 remain gives S_FALSE with the two delivered.
  EXPECT_EQ(list->Next(3, items, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(items[0].dwConnection, first);
  EXPECT_EQ(items[0].advf, ADVF_NODATA);
  EXPECT_EQ(items[1].dwConnection, second);
  for (STATDATA& item : items) {
    if (!item.pAdvSink) continue;
    EXPECT_EQ(item.pAdvSink, static_cast<IAdviseSink*>(sink.Get()));
    ASSERT_NE(item.formatetc.ptd, nullptr);
    // A different address with equal bytes proves a deep copy; sharing the pointer would make the
    // free below hit the device on the stack.
    EXPECT_NE(item.formatetc.ptd, &device.head);
    EXPECT_EQ(std::memcmp(item.formatetc.ptd, &device, sizeof(Device)), 0);
    CoTaskMemFree(item.formatetc.ptd);
    item.pAdvSink->Release();
  }
}

// Removing a sink from within another sink's callback must take effect in the same round. The
// sends before it show that both sinks were connected until then.
TEST(OleAdviseHolder, ASinkUnadvisedWhileOthersAreToldIsToldNoMore) {
  std::vector<std::string> log;
  com::ComPtr<IOleAdviseHolder> holder;
  ASSERT_EQ(CreateOleAdviseHolder(holder.ReleaseAndGetAddressOf()), S_OK);
  const com::ComPtr<LoggingSink> a = com::Make<LoggingSink>("a", &log), b = com::Make<LoggingSink>("b", &log);
  DWORD first = 0, second = 0;
  ASSERT_EQ(holder->Advise(a.Get(), &first), S_OK);
  ASSERT_EQ(holder->Advise(b.Get(), &second), S_OK);
  // a was advised first, so its close arrives before b's turn and removes b in time.
  a->on_close = [&] { holder->Unadvise(second); };
  EXPECT_EQ(holder->SendOnSave(), S_OK);
  EXPECT_EQ(holder->SendOnRename(nullptr), S_OK);
  EXPECT_EQ(holder->SendOnClose(), S_OK);
  // The callback runs again and tries to drop b a second time; the unknown cookie is simply
  // refused.
  EXPECT_EQ(holder->SendOnClose(), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"a:save", "b:save", "a:rename", "b:rename", "a:close", "a:close"}));
  EXPECT_EQ(holder->Unadvise(second), OLE_E_NOCONNECTION);
  EXPECT_EQ(holder->Advise(nullptr, &second), E_INVALIDARG);
}

// Creates the key path if needed and sets the key's own text. Returns void because ASSERT_EQ
// cannot be used in a function that returns a value.
void SetText(const std::string& key, const char* text) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  // The length includes the terminator, so an empty text is stored as one byte.
  RegSetValueEx(opened, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), std::strlen(text) + 1);
  RegCloseKey(opened);
}

// Goes from no class key, to a key with empty text, to a key with a name for one form, as each
// state has its own result.
TEST(OleRegGetUserType, ReadsTheFormsNameOrElseTheClassDescription) {
  zn_testing::ScopedRegistryRoot root;
  const CLSID clsid{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::string key = "CLSID\\" + com::FormatGuid(clsid);
  // A non-null marker that is never followed; finding null afterwards proves the failing call
  // cleared it.
  LPOLESTR name = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(OleRegGetUserType(clsid, USERCLASSTYPE_FULL, &name), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(name, nullptr);
  // The class now exists but has no usable text, which is a different error from an unregistered
  // class.
  SetText(key, "");
  EXPECT_EQ(OleRegGetUserType(clsid, USERCLASSTYPE_FULL, &name), REGDB_E_READREGDB);

  SetText(key, "Sample Class");
  // Form 2 is USERCLASSTYPE_SHORT; the full and application forms have no entry and fall back to
  // the class text.
  SetText(key + "\\AuxUserType\\2", "Sample");
  struct Case {
    DWORD form;
    std::u16string name;
  };
  for (const Case& test : {Case{USERCLASSTYPE_FULL, u"Sample Class"}, Case{USERCLASSTYPE_SHORT, u"Sample"},
                           Case{USERCLASSTYPE_APPNAME, u"Sample Class"}}) {
    ASSERT_EQ(OleRegGetUserType(clsid, test.form, &name), S_OK);
    EXPECT_EQ(std::u16string(name), test.name);
    CoTaskMemFree(name);
  }
}

}  // namespace
