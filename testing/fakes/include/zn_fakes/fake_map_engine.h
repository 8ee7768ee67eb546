// Stand-ins for a map window's engine chain: a plot control, a vector map
// object, a loader with its disk cache and internet request object. Each
// keeps its properties (a put stores, a get answers what was stored, or a
// start value), records every call it receives as text in a log the parts
// share, and answers `result` (S_OK unless a test sets it):
//
//   zn_fakes::FakeMapEngine engine;
//   window_under_test->put_MapURL(url);
//   EXPECT_THAT(engine.log->calls, ElementsAre("vector.put_MapURL(\"http://x/\")"));
//
// Calls read as "<part>.<method>(<args>)": numbers in decimal, texts in double
// quotes (UTF-8), interfaces as "object" or "null", out parameters as "out"
// or "null". The plot control converts linearly, one pixel being scale / 100
// position units around its centre (y grows downward), and fires its events
// to the sinks advised on it when a test calls FireOnPainting and the rest.
#pragma once

#include <interfaces/file_requests_only.h>
#include <interfaces/loader.h>
#include <interfaces/map_engine.h>

#include <automation/dispatch.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <com/site.h>
#include <gdi/types.h>
#include <ole/font.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zn_fakes {

struct EngineCallLog {
  std::vector<std::string> calls;
};

// What every part shares: its name in the log, the shared log, the answer.
class FakeEnginePart {
 public:
  FakeEnginePart(std::string name, std::shared_ptr<EngineCallLog> log) : name_(std::move(name)), log_(std::move(log)) {}

  // What every call answers; a failing answer leaves the part's state alone.
  HRESULT result = S_OK;

 protected:
  template <class... Args>
  HRESULT Record(const char* method, const Args&... args);
  // Records the call, then stores `value` when the answer is a success.
  template <class T>
  HRESULT Put(const char* method, T* store, T value);
  // Records the call, then writes `value` out when there is somewhere to.
  template <class T>
  HRESULT Get(const char* method, const T& value, T* out);
  HRESULT GetText(const char* method, const std::u16string& value, BSTR* out);
  HRESULT PutText(const char* method, std::u16string* store, BSTR value);

 private:
  std::string name_;
  std::shared_ptr<EngineCallLog> log_;
};

class FakeMapPlotCtrl : public com::Object<IMapPlotCtrl, com::ObjectWithSiteImpl, com::ConnectionPointContainerImpl>,
                        public FakeEnginePart {
 public:
  explicit FakeMapPlotCtrl(std::shared_ptr<EngineCallLog> log);

  HRESULT get_BackColor(OLE_COLOR* pVal) override { return Get("get_BackColor", back_color_, pVal); }
  HRESULT put_BackColor(OLE_COLOR newVal) override { return Put("put_BackColor", &back_color_, newVal); }
  HRESULT get_ForeColor(OLE_COLOR* pVal) override { return Get("get_ForeColor", fore_color_, pVal); }
  HRESULT put_ForeColor(OLE_COLOR newVal) override { return Put("put_ForeColor", &fore_color_, newVal); }
  HRESULT get_Longitude(LONG* pVal) override { return Get("get_Longitude", longitude, pVal); }
  HRESULT put_Longitude(LONG newVal) override { return Put("put_Longitude", &longitude, newVal); }
  HRESULT get_Latitude(LONG* pVal) override { return Get("get_Latitude", latitude, pVal); }
  HRESULT put_Latitude(LONG newVal) override { return Put("put_Latitude", &latitude, newVal); }
  HRESULT get_RealScale(LONG* pVal) override { return Get("get_RealScale", real_scale, pVal); }
  HRESULT put_RealScale(LONG newVal) override { return Put("put_RealScale", &real_scale, newVal); }
  HRESULT get_CenterMark(VARIANT_BOOL* pVal) override { return Get("get_CenterMark", center_mark_, pVal); }
  HRESULT put_CenterMark(VARIANT_BOOL newVal) override { return Put("put_CenterMark", &center_mark_, newVal); }
  HRESULT get_MapCacheSize(LONG* pVal) override { return Get("get_MapCacheSize", map_cache_size_, pVal); }
  HRESULT put_MapCacheSize(LONG newVal) override { return Put("put_MapCacheSize", &map_cache_size_, newVal); }
  // Records the bounds as "MapDraw(window, dc, left, top, right, bottom)".
  HRESULT MapDraw(LONG hWnd, LONG hdc, RECTL* prcBounds) override;
  // Linear around the centre at the current scale; `conversion_result`
  // answers, and a failing one leaves the outputs alone.
  HRESULT GetMapPoint(RECT* pRect, LONG pixelX, LONG pixelY, LONG lRealScale, LONG* plLongitude,
                      LONG* plLatitude) override;
  // Linear around the centre at the scale passed.
  HRESULT GetViewPoint(RECT* pRect, LONG lLongitude, LONG lLatitude, LONG lRealScale, LONG* pPixelX,
                       LONG* pPixelY) override;
  HRESULT HasScale(LONG lLongitude, LONG lLatitude, LONG lRealScale, VARIANT_BOOL* pbFound) override;
  // Answers `scale_mask` with `result`.
  HRESULT FindScaleMask(LONG lLongitude, LONG lLatitude, ULONG* pdwScaleMask) override;
  HRESULT Reload() override { return Record("Reload"); }

  // Fires the events at every advised sink.
  void FireOnPainting(HDC dc);
  void FireOnStartScreen();
  void FireOnEndScreen();
  size_t EventSinkCount() const { return events_.SinkCount(); }

  LONG longitude = 0;
  LONG latitude = 0;
  LONG real_scale = 12500;
  ULONG scale_mask = 0x3FFF;
  // Answers of the conversions, first call first; once used up, S_OK.
  std::vector<HRESULT> conversion_results;

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  HRESULT NextConversionResult();

  OLE_COLOR back_color_ = 0;
  OLE_COLOR fore_color_ = 0;
  VARIANT_BOOL center_mark_ = VARIANT_TRUE;
  LONG map_cache_size_ = 0;
  com::ConnectionPoint<IMapPlotCtrlEvents> events_{GetUnknown()};
};

// Answers IVectorAreaDraw too, as the print map uses it; its two calls are
// recorded and draw nothing.
class FakeVectorAccessCtrl : public com::Object<IVectorAccessCtrl, IVectorAreaDraw, com::ObjectWithSiteImpl>,
                             public FakeEnginePart {
 public:
  explicit FakeVectorAccessCtrl(std::shared_ptr<EngineCallLog> log) : FakeEnginePart("vector", std::move(log)) {}

  HRESULT get_MapStyle(LONG* pVal) override { return Get("get_MapStyle", map_style_, pVal); }
  HRESULT put_MapStyle(LONG newVal) override { return Put("put_MapStyle", &map_style_, newVal); }
  HRESULT get_MapURL(BSTR* pVal) override { return GetText("get_MapURL", map_url_, pVal); }
  HRESULT put_MapURL(BSTR newVal) override { return PutText("put_MapURL", &map_url_, newVal); }
  HRESULT get_ScaleURL(BSTR* pVal) override { return GetText("get_ScaleURL", scale_url_, pVal); }
  HRESULT put_ScaleURL(BSTR newVal) override { return PutText("put_ScaleURL", &scale_url_, newVal); }
  HRESULT get_DivisionURL(BSTR* pVal) override { return GetText("get_DivisionURL", division_url_, pVal); }
  HRESULT put_DivisionURL(BSTR newVal) override { return PutText("put_DivisionURL", &division_url_, newVal); }
  HRESULT get_BackColor(OLE_COLOR* pVal) override { return Get("get_BackColor", back_color_, pVal); }
  HRESULT put_BackColor(OLE_COLOR newVal) override { return Put("put_BackColor", &back_color_, newVal); }
  HRESULT ImportPalette(BSTR bstrFullPathName) override { return Record("ImportPalette", bstrFullPathName); }
  HRESULT ExportPalette(BSTR bstrFullPathName) override { return Record("ExportPalette", bstrFullPathName); }
  HRESULT GetRequestId(LONG* plRequestID) override { return Get("GetRequestId", LONG{1}, plRequestID); }
  HRESULT RequestLandName(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                          IVectorAccessCtrlCallback* lpCallbackInterface) override;
  // Hands out the font last set at the index (a new one before that).
  HRESULT GetNoteFont(LONG lIndex, IFont** ppFont) override;
  HRESULT SetNoteFont(LONG lIndex, IFont* pFont) override;
  HRESULT GetMarkVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) override;
  HRESULT SetMarkVisibility(LONG lIndex, VARIANT_BOOL bFlag) override;
  HRESULT GetObjectVisibility(LONG lIndex, VARIANT_BOOL* pbFlag) override;
  HRESULT SetObjectVisibility(LONG lIndex, VARIANT_BOOL bFlag) override;
  HRESULT GetObjectColor(LONG lIndex, OLE_COLOR* pColor) override;
  HRESULT SetObjectColor(LONG lIndex, OLE_COLOR Color) override;
  HRESULT get_VirtualZoom(VARIANT_BOOL* pVal) override { return Get("get_VirtualZoom", virtual_zoom_, pVal); }
  HRESULT put_VirtualZoom(VARIANT_BOOL newVal) override { return Put("put_VirtualZoom", &virtual_zoom_, newVal); }

  HRESULT PrefetchArea(LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT*, LONG,
                       IVectorAreaDrawCallback*, LONG*) override {
    return Record("PrefetchArea", lWest, lSouth, lEast, lNorth, lRealScale);
  }
  HRESULT DrawArea(LONG, LONG lWest, LONG lSouth, LONG lEast, LONG lNorth, LONG lRealScale, RECT*) override {
    return Record("DrawArea", lWest, lSouth, lEast, lNorth, lRealScale);
  }

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  LONG map_style_ = 0;
  std::u16string map_url_, scale_url_, division_url_;
  OLE_COLOR back_color_ = 0;
  VARIANT_BOOL virtual_zoom_ = VARIANT_FALSE;
  std::map<LONG, com::ComPtr<IFont>> fonts_;
  std::map<LONG, VARIANT_BOOL> mark_visibility_, object_visibility_;
  std::map<LONG, OLE_COLOR> object_colors_;
};

class FakeNetAccessCtrl : public com::Object<INetAccessCtrl>, public FakeEnginePart {
 public:
  explicit FakeNetAccessCtrl(std::shared_ptr<EngineCallLog> log) : FakeEnginePart("net", std::move(log)) {}

  HRESULT get_ServerPort(SHORT* pVal) override { return Get("get_ServerPort", server_port_, pVal); }
  HRESULT put_ServerPort(SHORT newVal) override { return Put("put_ServerPort", &server_port_, newVal); }
  HRESULT get_Proxy(BSTR* pVal) override { return GetText("get_Proxy", proxy_, pVal); }
  HRESULT put_Proxy(BSTR newVal) override { return PutText("put_Proxy", &proxy_, newVal); }
  HRESULT get_ProxyPort(SHORT* pVal) override { return Get("get_ProxyPort", proxy_port_, pVal); }
  HRESULT put_ProxyPort(SHORT newVal) override { return Put("put_ProxyPort", &proxy_port_, newVal); }
  HRESULT get_UserName(BSTR* pVal) override { return GetText("get_UserName", user_name_, pVal); }
  HRESULT put_UserName(BSTR newVal) override { return PutText("put_UserName", &user_name_, newVal); }
  HRESULT get_Password(BSTR* pVal) override { return GetText("get_Password", password_, pVal); }
  HRESULT put_Password(BSTR newVal) override { return PutText("put_Password", &password_, newVal); }
  HRESULT get_RequestTimeOut(LONG* pVal) override { return Get("get_RequestTimeOut", time_out_, pVal); }
  HRESULT put_RequestTimeOut(LONG newVal) override { return Put("put_RequestTimeOut", &time_out_, newVal); }
  HRESULT get_AccessType(LONG* pVal) override { return Get("get_AccessType", access_type_, pVal); }
  HRESULT put_AccessType(LONG newVal) override { return Put("put_AccessType", &access_type_, newVal); }
  HRESULT RequestFile(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback*) override {
    return Record("RequestFile", lRequestID, bstrURL);
  }
  HRESULT RequestCancel(LONG lRequestID, INetAccessCtrlCallback*) override {
    return Record("RequestCancel", lRequestID);
  }
  HRESULT RequestHeader(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback*) override {
    return Record("RequestHeader", lRequestID, bstrURL);
  }
  HRESULT CancelRequestHeader(LONG lRequestID, INetAccessCtrlCallback*) override {
    return Record("CancelRequestHeader", lRequestID);
  }
  HRESULT GetRequestId(LONG* plRequestId) override { return Get("GetRequestId", LONG{1}, plRequestId); }

 private:
  SHORT server_port_ = 80;
  SHORT proxy_port_ = 80;
  std::u16string proxy_, user_name_, password_;
  LONG time_out_ = 0;
  LONG access_type_ = 0;
};

class FakeCacheAccessCtrl : public com::Object<ICacheAccessCtrl, com::ConnectionPointContainerImpl>,
                            public FakeEnginePart {
 public:
  explicit FakeCacheAccessCtrl(std::shared_ptr<EngineCallLog> log);

  HRESULT Write(BSTR bstrURL, IMemoryBlockObject*, IMemoryBlockObject*) override { return Record("Write", bstrURL); }
  HRESULT Read(BSTR bstrURL, IMemoryBlockObject** lpHeader, IMemoryBlockObject** lpBody) override;
  HRESULT Delete(BSTR bstrURL) override { return Record("Delete", bstrURL); }
  HRESULT GetInfo(BSTR bstrURL, CacheEntryInfo*) override { return Record("GetInfo", bstrURL); }
  HRESULT PutInfo(BSTR bstrURL, CacheEntryInfo*) override { return Record("PutInfo", bstrURL); }
  HRESULT Clear(tagCLEARTYPE Condition, DATE, DATE) override { return Record("Clear", static_cast<LONG>(Condition)); }
  HRESULT ClearAll() override { return Record("ClearAll"); }
  HRESULT ContinueCaching() override { return Record("ContinueCaching"); }
  HRESULT Optimize() override { return Record("Optimize"); }
  HRESULT get_CacheFolder(BSTR* pVal) override { return GetText("get_CacheFolder", cache_folder_, pVal); }
  HRESULT put_CacheFolder(BSTR newVal) override { return PutText("put_CacheFolder", &cache_folder_, newVal); }
  HRESULT get_CacheSize(LONG* pVal) override { return Get("get_CacheSize", cache_size_, pVal); }
  HRESULT put_CacheSize(LONG newVal) override { return Put("put_CacheSize", &cache_size_, newVal); }
  HRESULT get_StockDiskSize(LONG* pVal) override { return Get("get_StockDiskSize", stock_disk_size_, pVal); }
  HRESULT put_StockDiskSize(LONG newVal) override { return Put("put_StockDiskSize", &stock_disk_size_, newVal); }
  HRESULT get_DataSize(LONG* pVal) override { return Get("get_DataSize", data_size, pVal); }
  HRESULT Reduce(LONG lDataSize, VARIANT_BOOL bOptimize, LONG* pVal) override;

  size_t EventSinkCount() const { return events_.SinkCount(); }
  template <class F>
  void FireEvents(F&& f) {
    events_.Fire(f);
  }

  LONG data_size = 0;

 private:
  std::u16string cache_folder_;
  LONG cache_size_ = 100;
  LONG stock_disk_size_ = 0;
  com::ConnectionPoint<ICacheAccessCtrlEvents> events_{GetUnknown()};
};

// The loader hands out the cache and the internet request object; asked for
// INetAccessCtrl itself it answers the settings with E_NOTIMPL, as the real
// loader object does.
class FakeLoaderProxy : public com::Object<ILoaderProxy, interfaces::FileRequestsOnly>, public FakeEnginePart {
 public:
  FakeLoaderProxy(std::shared_ptr<EngineCallLog> log, com::ComPtr<FakeCacheAccessCtrl> cache,
                  com::ComPtr<FakeNetAccessCtrl> net);

  HRESULT GetINetSite(REFIID riid, void** ppvSite) override;
  HRESULT GetCacheSite(REFIID riid, void** ppvSite) override;
  HRESULT get_NetworkConnect(VARIANT_BOOL* pVal) override { return Get("get_NetworkConnect", network_, pVal); }
  HRESULT put_NetworkConnect(VARIANT_BOOL newVal) override { return Put("put_NetworkConnect", &network_, newVal); }
  HRESULT get_WholeUpdateDate(DATE* pVal) override { return Get("get_WholeUpdateDate", update_date_, pVal); }
  HRESULT put_WholeUpdateDate(DATE newVal) override { return Put("put_WholeUpdateDate", &update_date_, newVal); }

  // The file requests the vector object makes through its site; the
  // connection settings are the internet request object's.
  HRESULT RequestFile(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback*) override {
    return Record("RequestFile", lRequestID, bstrURL);
  }
  HRESULT GetRequestId(LONG* plRequestId) override { return Get("GetRequestId", LONG{1}, plRequestId); }

 private:
  com::ComPtr<FakeCacheAccessCtrl> cache_;
  com::ComPtr<FakeNetAccessCtrl> net_;
  VARIANT_BOOL network_ = VARIANT_FALSE;
  DATE update_date_ = 0;
};

// One chain's parts sharing one log.
struct FakeMapEngine {
  FakeMapEngine();

  std::shared_ptr<EngineCallLog> log;
  com::ComPtr<FakeMapPlotCtrl> plot;
  com::ComPtr<FakeVectorAccessCtrl> vector;
  com::ComPtr<FakeCacheAccessCtrl> cache;
  com::ComPtr<FakeNetAccessCtrl> net;
  com::ComPtr<FakeLoaderProxy> loader;
};

// While it lives, creating the plot control, the vector map object or the
// loader by class identifier (any context) hands out the parts of `engine`,
// the same objects at every creation.
class FakeEngineClasses {
 public:
  explicit FakeEngineClasses(FakeMapEngine* engine);
  ~FakeEngineClasses();
  FakeEngineClasses(const FakeEngineClasses&) = delete;
  FakeEngineClasses& operator=(const FakeEngineClasses&) = delete;

  // A creation of this class fails with `hr` from now on.
  void FailCreation(REFCLSID clsid, HRESULT hr);

 private:
  struct Registration;
  std::vector<std::unique_ptr<Registration>> registrations_;
};

}  // namespace zn_fakes
