// The local map provider: answers map requests from the raster packages of
// a folder, on the caller's thread and before the request returns.
//
// Refresh stops the running scan (it checks a stop flag between files and
// between chunks, and is joined, never killed), starts a new, empty index
// and scans the folder as it stood then, in a thread of its own. The scan
// holds the object lock one file at a time, so requests see the index fill
// up file by file. A request holds the object lock for its whole run, its
// answers included; the codec keeps no state between calls, so several
// providers decode at once.
#pragma once

#include "krt_index.h"

#include <FenricKRTCtrl/FenricKRTCtrl.h>
#include <com/connection_point.h>
#include <com/object.h>
#include <kernel/critical_section.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fenric_krt {

class KrtAccessCtrl : public com::Object<IKRTAccessCtrl, IMapRequest, com::ConnectionPointContainerImpl> {
 public:
  KrtAccessCtrl();

  HRESULT get_KRTFolder(BSTR* pVal) override;
  HRESULT put_KRTFolder(BSTR newVal) override;
  HRESULT get_BackColor(OLE_COLOR* pVal) override;
  HRESULT put_BackColor(OLE_COLOR newVal) override;

  HRESULT RequestUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                      IMapRequestCallback* lpCallbackInterface) override;
  HRESULT CancelUnit(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) override;
  HRESULT RequestScaleMask(LONG lRequestID, LONG lLongitude, LONG lLatitude,
                           IMapRequestCallback* lpCallbackInterface) override;
  HRESULT CancelScaleMask(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) override;
  HRESULT RequestFindUnit(LONG lRequestID, LONG lUnitCodeX, LONG lUnitCodeY, LONG lScale,
                          IMapRequestCallback* lpCallbackInterface) override;
  HRESULT CancelFindUnit(LONG lRequestID, IMapRequestCallback* lpCallbackInterface) override;
  HRESULT GetErrorMessage(LONG lStatusID, BSTR* pMessage) override;
  HRESULT Refresh() override;
  HRESULT GetRequestId(LONG* plRequestID) override;

  // Waits until the scan started by the last Refresh has ended (tests).
  void WaitForScan();

 protected:
  ~KrtAccessCtrl() override;

 private:
  void StopScan();
  void StopScanLocked();  // with scan_lock_ held
  void Scan(const std::string& folder);
  // The unit's tiles, or nullopt without an index.
  std::optional<krt::UnitTiles> FindTiles(LONG x, LONG y, LONG scale);
  HRESULT AnswerUnit(LONG id, LONG x, LONG y, LONG scale, IMapRequestCallback* callback);

  CRITICAL_SECTION lock_;  // the object lock: index_ and folder_
  std::u16string folder_;
  std::unique_ptr<krt::Index> index_;
  std::atomic<OLE_COLOR> back_color_{0};
  std::atomic<LONG> last_request_id_{0};

  std::mutex scan_lock_;  // stopping and starting the scan
  std::thread scan_;
  std::atomic<bool> stop_{false};
};

}  // namespace fenric_krt
