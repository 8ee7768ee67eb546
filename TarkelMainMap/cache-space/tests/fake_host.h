// A main map stand-in for the cache space tests: the host, the frame with a
// scripted message box, and a cache, loader and internet request object that
// record what they are asked. Calls may come from the deletion thread, so the
// record is locked.
#pragma once

#include <cache_space/cache_space.h>
#include <cache_space/cache_space_host.h>

#include <interfaces/msgbox.h>
#include <zn_fakes/fake_frame.h>

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <kernel/codepage.h>
#include <kernel/thread.h>
#include <user/queue.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cache_space_test {

class CallLog {
 public:
  void Add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(calls_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

inline std::string Utf8(BSTR text) { return kernel::Utf16ToUtf8Lossy(automation::BstrView(text)); }

// Records each box as "box(flags): text" and answers from a script (IDNO when
// it runs out). `while_shown` runs once, as if from the next box's own loop.
class ScriptedMsgBox : public com::Object<automation::DualImpl<IMsgBox>> {
 public:
  explicit ScriptedMsgBox(CallLog* log) : log_(log) {}
  std::deque<LONG> answers;
  std::function<void()> while_shown;

  HRESULT Init(IUnknown*) override { return E_NOTIMPL; }
  HRESULT MessageBox(BSTR text, BSTR title, LONG flags, LONG* answer) override {
    log_->Add("box(" + std::to_string(flags) + (Utf8(title).empty() ? "" : ", titled") + "): " + Utf8(text));
    if (while_shown) std::exchange(while_shown, nullptr)();
    *answer = 7;
    if (!answers.empty()) {
      *answer = answers.front();
      answers.pop_front();
    }
    return S_OK;
  }
  HRESULT AboutBox() override { return E_NOTIMPL; }

 private:
  CallLog* log_;
};

class FakeCache : public com::Object<ICacheAccessCtrl> {
 public:
  explicit FakeCache(CallLog* log) : log_(log) {}
  LONG data_size = 0;
  LONG cache_size = 50;
  // Runs inside Reduce, on the thread that called it.
  std::function<void()> on_reduce;

  HRESULT get_DataSize(LONG* value) override {
    *value = data_size;
    return S_OK;
  }
  HRESULT get_CacheSize(LONG* value) override {
    *value = cache_size;
    return S_OK;
  }
  HRESULT ContinueCaching() override {
    log_->Add("ContinueCaching");
    return S_OK;
  }
  HRESULT Reduce(LONG size, VARIANT_BOOL optimize, LONG* left) override {
    log_->Add("Reduce(" + std::to_string(size) + (optimize ? ", optimize)" : ")"));
    if (on_reduce) on_reduce();
    *left = size;
    return S_OK;
  }
  HRESULT Write(BSTR, IMemoryBlockObject*, IMemoryBlockObject*) override { return E_NOTIMPL; }
  HRESULT Read(BSTR, IMemoryBlockObject**, IMemoryBlockObject**) override { return E_NOTIMPL; }
  HRESULT Delete(BSTR) override { return E_NOTIMPL; }
  HRESULT GetInfo(BSTR, CacheEntryInfo*) override { return E_NOTIMPL; }
  HRESULT PutInfo(BSTR, CacheEntryInfo*) override { return E_NOTIMPL; }
  HRESULT Clear(tagCLEARTYPE, DATE, DATE) override { return E_NOTIMPL; }
  HRESULT ClearAll() override { return E_NOTIMPL; }
  HRESULT Optimize() override { return E_NOTIMPL; }
  HRESULT get_CacheFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CacheFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT put_CacheSize(LONG) override { return E_NOTIMPL; }
  HRESULT get_StockDiskSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_StockDiskSize(LONG) override { return E_NOTIMPL; }

 private:
  CallLog* log_;
};

class FakeNetAccess : public com::Object<INetAccessCtrl> {
 public:
  std::u16string user_name = u"viewer";
  std::u16string password = u"temporary-key";
  SHORT port = 0;

  HRESULT get_ServerPort(SHORT* value) override {
    *value = port;
    return S_OK;
  }
  HRESULT get_UserName(BSTR* value) override { return Give(user_name, value); }
  HRESULT get_Password(BSTR* value) override { return Give(password, value); }
  HRESULT put_ServerPort(SHORT) override { return E_NOTIMPL; }
  HRESULT get_Proxy(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Proxy(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ProxyPort(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_ProxyPort(SHORT) override { return E_NOTIMPL; }
  HRESULT put_UserName(BSTR) override { return E_NOTIMPL; }
  HRESULT put_Password(BSTR) override { return E_NOTIMPL; }
  HRESULT get_RequestTimeOut(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RequestTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_AccessType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_AccessType(LONG) override { return E_NOTIMPL; }
  HRESULT RequestFile(LONG, BSTR, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
  HRESULT RequestCancel(LONG, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
  HRESULT RequestHeader(LONG, BSTR, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
  HRESULT CancelRequestHeader(LONG, INetAccessCtrlCallback*) override { return E_NOTIMPL; }
  HRESULT GetRequestId(LONG*) override { return E_NOTIMPL; }

 private:
  static HRESULT Give(const std::u16string& text, BSTR* value) {
    *value = automation::Bstr(text).Detach();
    return S_OK;
  }
};

// The main map: a plain top-level window, the fake frame with the scripted
// box as its helper object, and the fakes above.
class FakeHost : public cache_space::CacheSpaceHost {
 public:
  FakeHost() {
    window_ = CreateWindowExW(0, WC_STATIC, u"main map", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    frame->SetComponent(zn_fakes::FakeFrame::Component::HelperObj, box->GetUnknown());
  }
  ~FakeHost() { DestroyWindow(window_); }

  HWND MapWindow() override { return window_; }
  IApplicationCommand* Command() override { return frame.Get(); }
  IUnknown* Component() override { return frame->site(); }
  ICacheAccessCtrl* Cache() override { return cache.Get(); }
  INetAccessCtrl* NetAccess() override { return net.Get(); }
  void SetWholeUpdateDate(DATE value) override {
    date = value;
    log.Add("WholeUpdateDate");
  }
  void SetNetworkConnect(VARIANT_BOOL value) override { log.Add(value ? "NetworkConnect(on)" : "NetworkConnect(off)"); }
  bool LoggedIn() override { return logged_in; }
  void ReloadMap() override { log.Add("Reload"); }
  void Redraw() override { log.Add("Redraw"); }
  void FireBeforeOverflow() override { log.Add("fire OnBeforeOverflow"); }

  CallLog log;
  bool logged_in = true;
  DATE date = 0;  // the release date given to the loader
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();
  com::ComPtr<ScriptedMsgBox> box = com::Make<ScriptedMsgBox>(&log);
  com::ComPtr<FakeCache> cache = com::Make<FakeCache>(&log);
  com::ComPtr<FakeNetAccess> net = com::Make<FakeNetAccess>();

 private:
  HWND window_ = 0;
};

// The deletion thread's calls to the main thread (the one that makes this),
// which serves them from the deletion loop as it serves the loader
// program's.
class MainThreadCalls {
 public:
  explicit MainThreadCalls(cache_space::CacheSpace* space) : space_(space) {}

  // Runs `task` there and waits for it.
  void Run(const std::function<void()>& task) const {
    std::promise<void> done;
    if (!user::PostThreadTask(thread_, [&] {
          task();
          done.set_value();
        })) {
      ADD_FAILURE() << "the main thread takes no tasks";
      return;
    }
    done.get_future().wait();
  }
  // The progress question, asked as the cache asks it during a deletion.
  bool KeepGoing() const {
    VARIANT_BOOL keep_going = VARIANT_FALSE;
    Run([&] { space_->OnProgress(&keep_going); });
    return keep_going == VARIANT_TRUE;
  }

 private:
  const DWORD thread_ = GetCurrentThreadId();
  cache_space::CacheSpace* space_;
};

}  // namespace cache_space_test
