// A loader that answers inside RequestFile, as the shared loader does, from a
// script of replies by URL, and remembers the URLs it was asked for.
#pragma once

#include <FenricVectorCtrl/FenricVectorCtrl.h>
#include <automation/bstr.h>
#include <com/object.h>
#include <interfaces/file_requests_only.h>
#include <memblock/blocks.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fenric_vector {

struct FakeReply {
  int status = 200;           // 200: the body; anything else an error answer
  std::vector<uint8_t> body;  // an empty body with `null_body` is a missing one
  bool null_body = false;
  bool fail_silently = false;  // RequestFile fails without answering
};

class FakeLoader : public com::Object<interfaces::FileRequestsOnly> {
 public:
  // Replies by URL; a URL not listed gets status 404.
  std::map<std::string, FakeReply> replies;
  // Run inside RequestFile before the answer (tests of the object's lock).
  std::function<void()> during_request;

  std::vector<std::string> urls() {
    std::lock_guard<std::mutex> hold(lock_);
    return urls_;
  }

  HRESULT RequestFile(LONG id, BSTR url, INetAccessCtrlCallback* callback) override {
    const std::string text = automation::Bstr(automation::BstrView(url)).ToUtf8();
    {
      std::lock_guard<std::mutex> hold(lock_);
      urls_.push_back(text);
    }
    if (during_request) during_request();
    auto it = replies.find(text);
    const FakeReply reply = it == replies.end() ? FakeReply{404, {}, false, false} : it->second;
    if (reply.fail_silently) return E_FAIL;
    callback->OnRequestSent(id);
    if (reply.status != 200) return callback->OnErrorRequest(id, reply.status), S_OK;
    com::ComPtr<IMemoryBlockObject> body;
    if (!reply.null_body && FAILED(memblock::NewBlock(reply.body.data(), reply.body.size(), &body))) return E_FAIL;
    callback->OnRequestComplete(id, body.Get(), nullptr);
    return S_OK;
  }
  HRESULT GetRequestId(LONG* id) override {
    *id = ++last_id_;
    return S_OK;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> urls_;
  LONG last_id_ = 0;
};

// Records what a map provider answers.
class RecordingMapCallback : public com::Object<IMapRequestCallback> {
 public:
  std::vector<std::string> calls;
  std::vector<com::ComPtr<IUnknown>> pictures;  // of the complete answers, in order

  HRESULT OnStartRequestUnit(LONG id) override { return Add("Start(" + std::to_string(id) + ")"); }
  HRESULT OnStatusRequestUnit(LONG, IUnknown*, LONG) override { return S_OK; }
  HRESULT OnCompleteRequestUnit(LONG id, IUnknown* picture, LONG status) override {
    pictures.emplace_back(picture);
    return Add("Complete(" + std::to_string(id) + (picture ? ", picture, " : ", null, ") + std::to_string(status) +
               ")");
  }
  HRESULT OnErrorRequestUnit(LONG id, LONG status) override {
    return Add("Error(" + std::to_string(id) + ", " + Hex(status) + ")");
  }
  HRESULT OnErrorCancelUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnResultScaleMask(LONG id, ULONG mask) override {
    return Add("Mask(" + std::to_string(id) + ", " + Hex(static_cast<LONG>(mask)) + ")");
  }
  HRESULT OnErrorRequestScaleMask(LONG id, LONG status) override {
    return Add("MaskError(" + std::to_string(id) + ", " + Hex(status) + ")");
  }
  HRESULT OnErrorCancelScaleMask(LONG, LONG) override { return S_OK; }
  HRESULT OnResultFindUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorRequestFindUnit(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelFindUnit(LONG, LONG) override { return S_OK; }

 private:
  static std::string Hex(LONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
  }
  HRESULT Add(std::string call) {
    calls.push_back(std::move(call));
    return S_OK;
  }
};

}  // namespace fenric_vector
