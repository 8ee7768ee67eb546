// A map provider that answers each request from a script, on the caller's
// thread before the request returns, and a consumer that records what the
// map access object answers it.
#pragma once

#include <com/object.h>
#include <interfaces/map_engine.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace access_test {

// A stand-in for a unit picture; consumers tell the providers' pictures apart.
class Picture : public com::Object<IUnknown> {
 public:
  explicit Picture(std::string name) : name(std::move(name)) {}
  const std::string name;
};

inline std::string Hex(LONG value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// Answers by script; a script is a list of calls, separated by ";":
//   "start", "complete S" (a picture with S >= 0), "error E", "mask M",
//   "mask error E", "find S", "find error E", "refuse" (E_NOTIMPL).
// An empty script answers nothing. Numbers may be hex (0x...).
class FakeProvider : public com::Object<IMapRequest> {
 public:
  explicit FakeProvider(std::string name) : picture_(com::Make<Picture>(name)) {}

  std::string script;
  std::vector<LONG> ids;  // the identifiers it was asked with
  HRESULT refresh_result = S_OK;
  int refreshes = 0;
  IMapRequestCallback* last_callback = nullptr;
  // Run inside each request after its scripted answers.
  std::function<void()> during_request;

  HRESULT RequestUnit(LONG id, LONG, LONG, LONG, IMapRequestCallback* callback) override {
    return Answer(id, callback);
  }
  HRESULT RequestScaleMask(LONG id, LONG, LONG, IMapRequestCallback* callback) override { return Answer(id, callback); }
  HRESULT RequestFindUnit(LONG id, LONG, LONG, LONG, IMapRequestCallback* callback) override {
    return Answer(id, callback);
  }
  HRESULT CancelUnit(LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT CancelScaleMask(LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT CancelFindUnit(LONG, IMapRequestCallback*) override { return E_NOTIMPL; }
  HRESULT GetErrorMessage(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT Refresh() override {
    ++refreshes;
    return refresh_result;
  }
  HRESULT GetRequestId(LONG* id) override {
    *id = ++last_id_;
    return S_OK;
  }

 private:
  HRESULT Answer(LONG id, IMapRequestCallback* callback) {
    ids.push_back(id);
    last_callback = callback;
    std::istringstream calls(script);
    for (std::string call; std::getline(calls, call, ';');) {
      std::istringstream words(call);
      std::string what, second;
      words >> what >> second;
      const bool error = second == "error";
      std::string number = error ? "" : second;
      if (error) words >> number;
      const LONG value = number.empty() ? 0 : static_cast<LONG>(std::stoll(number, nullptr, 0));
      if (what == "start") callback->OnStartRequestUnit(id);
      if (what == "complete") callback->OnCompleteRequestUnit(id, value >= 0 ? picture_.Get() : nullptr, value);
      if (what == "error") callback->OnErrorRequestUnit(id, value);
      if (what == "mask" && error) callback->OnErrorRequestScaleMask(id, value);
      if (what == "mask" && !error) callback->OnResultScaleMask(id, static_cast<ULONG>(value));
      if (what == "find" && error) callback->OnErrorRequestFindUnit(id, value);
      if (what == "find" && !error) callback->OnResultFindUnit(id, value);
      if (what == "refuse") return E_NOTIMPL;
    }
    if (during_request) during_request();
    return S_OK;
  }

  com::ComPtr<Picture> picture_;
  LONG last_id_ = 0;
};

// Records each answer as text: "start 9", "complete 9 local 0" (the name of
// the picture, or "none"), "error 9 0x80000000", "mask 9 0x3300",
// "mask error 9 0x5", "find 9 -1", "find error 9 0x5". Thread-safe.
class RecordingConsumer : public com::Object<IMapRequestCallback> {
 public:
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  std::function<void(LONG id)> on_start;

  HRESULT OnStartRequestUnit(LONG id) override {
    Add("start " + std::to_string(id));
    if (on_start) on_start(id);
    return S_OK;
  }
  HRESULT OnStatusRequestUnit(LONG id, IUnknown* picture, LONG status) override {
    return Add("status " + std::to_string(id) + " " + Name(picture) + " " + std::to_string(status));
  }
  HRESULT OnCompleteRequestUnit(LONG id, IUnknown* picture, LONG status) override {
    return Add("complete " + std::to_string(id) + " " + Name(picture) + " " + std::to_string(status));
  }
  HRESULT OnErrorRequestUnit(LONG id, LONG status) override {
    return Add("error " + std::to_string(id) + " " + Hex(status));
  }
  HRESULT OnErrorCancelUnit(LONG, LONG) override { return Add("cancel error"); }
  HRESULT OnResultScaleMask(LONG id, ULONG mask) override {
    return Add("mask " + std::to_string(id) + " " + Hex(static_cast<LONG>(mask)));
  }
  HRESULT OnErrorRequestScaleMask(LONG id, LONG status) override {
    return Add("mask error " + std::to_string(id) + " " + Hex(status));
  }
  HRESULT OnErrorCancelScaleMask(LONG, LONG) override { return Add("cancel error"); }
  HRESULT OnResultFindUnit(LONG id, LONG status) override {
    return Add("find " + std::to_string(id) + " " + std::to_string(status));
  }
  HRESULT OnErrorRequestFindUnit(LONG id, LONG status) override {
    return Add("find error " + std::to_string(id) + " " + Hex(status));
  }
  HRESULT OnErrorCancelFindUnit(LONG, LONG) override { return Add("cancel error"); }

 private:
  static std::string Name(IUnknown* picture) {
    return picture ? static_cast<Picture*>(picture)->name : std::string("none");
  }
  HRESULT Add(std::string call) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(std::move(call));
    return S_OK;
  }

  std::mutex lock_;
  std::vector<std::string> calls_;
};

}  // namespace access_test
