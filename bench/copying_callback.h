// A loader callback that copies each body out, as a client does during the
// callback, and counts the bytes it copied.
#pragma once

#include <FenricLoaderProxy/FenricLoaderProxy.h>
#include <com/object.h>
#include <com/taskmem.h>

#include <cstddef>
#include <cstdlib>

class CopyingCallback : public com::Object<INetAccessCtrlCallback> {
 public:
  size_t bytes = 0;  // copied in all
  HRESULT OnRequestSent(LONG) override { return S_OK; }
  HRESULT OnRequestStatus(LONG, LONG) override { return S_OK; }
  HRESULT OnRequestComplete(LONG, IMemoryBlockObject* body, IMemoryBlockObject*) override {
    BYTE* mem = nullptr;
    ULONG size = 0;
    if (!body || FAILED(body->GetBuffer(&mem, &size))) std::abort();
    bytes += size;
    CoTaskMemFree(mem);
    return S_OK;
  }
  HRESULT OnErrorRequest(LONG, LONG) override { std::abort(); }
  HRESULT OnErrorCancel(LONG, LONG) override { return S_OK; }
  HRESULT OnResultRequestHeader(LONG, IMemoryBlockObject*) override { return S_OK; }
  HRESULT OnErrorRequestHeader(LONG, LONG) override { return S_OK; }
  HRESULT OnErrorCancelRequestHeader(LONG, LONG) override { return S_OK; }
};
