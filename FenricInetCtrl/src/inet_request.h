// The internet request object: connection settings, and one synchronous GET
// (RequestFile) or HEAD (RequestHeader) per call, answered through the
// callback passed with the call before the call returns.
#pragma once

#include "request_job.h"
#include "request_record.h"

#include <FenricInetCtrl/FenricInetCtrl.h>
#include <base/mutex.h>
#include <com/connection_point.h>
#include <com/object.h>

#include <atomic>
#include <memory>

namespace fenric_inet {

class InetRequest : public com::Object<INetAccessCtrl, com::ConnectionPointContainerImpl> {
 public:
  InetRequest();

  HRESULT get_ServerPort(SHORT* pVal) override;
  HRESULT put_ServerPort(SHORT newVal) override;
  HRESULT get_Proxy(BSTR* pVal) override;
  HRESULT put_Proxy(BSTR newVal) override;
  HRESULT get_ProxyPort(SHORT* pVal) override;
  HRESULT put_ProxyPort(SHORT newVal) override;
  HRESULT get_UserName(BSTR* pVal) override;
  HRESULT put_UserName(BSTR newVal) override;
  HRESULT get_Password(BSTR* pVal) override;
  HRESULT put_Password(BSTR newVal) override;
  HRESULT get_RequestTimeOut(LONG* pVal) override;
  HRESULT put_RequestTimeOut(LONG newVal) override;
  HRESULT get_AccessType(LONG* pVal) override;
  HRESULT put_AccessType(LONG newVal) override;
  HRESULT RequestFile(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback* lpCallbackInterface) override;
  HRESULT RequestCancel(LONG lRequestID, INetAccessCtrlCallback* lpCallbackInterface) override;
  HRESULT RequestHeader(LONG lRequestID, BSTR bstrURL, INetAccessCtrlCallback* lpCallbackInterface) override;
  HRESULT CancelRequestHeader(LONG lRequestID, INetAccessCtrlCallback* lpCallbackInterface) override;
  HRESULT GetRequestId(LONG* plRequestId) override;

 private:
  template <class T>
  HRESULT GetSetting(T Settings::*field, T* out);
  template <class T>
  HRESULT PutSetting(T Settings::*field, T value);
  HRESULT GetText(std::u16string Settings::*field, BSTR* out);
  Settings CopySettings();
  // Builds the record and runs the job; the failure code, or nullopt.
  template <class Job>
  StepResult Execute(BSTR url, std::unique_ptr<Job>* job);

  base::Mutex settings_lock_;  // held only to copy or change a setting
  Settings settings_ GUARDED_BY(settings_lock_);
  std::atomic<LONG> next_request_id_{0};
  // Advertised for the callback interface; answers go to the callback passed
  // with each request, never to sinks advised here.
  com::ConnectionPoint<INetAccessCtrlCallback> callbacks_{GetUnknown()};
};

}  // namespace fenric_inet
