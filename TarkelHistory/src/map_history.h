// The navigation history: an in-memory back and forward list of visited
// places with a one-based current entry, like a browser's. Places come in
// through the frame's AddHistory broadcasts; stepping back or forward asks
// the frame to move the map there. Nothing is saved; the list has no limit.
#pragma once

#include <TarkelHistory/TarkelHistory.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <frame_listener/application_listener.h>

namespace tarkel_history {

class TarkelMapHistory : public com::Object<automation::DualImpl<IMapHistory>, frame_listener::ApplicationListenerImpl,
                                            frame_listener::ApplicationSiteImpl> {
 public:
  // Creates the list of entries by class identifier; its failure is the
  // component's.
  HRESULT FinalConstruct();

  // IMapHistory
  HRESULT GoBack(IPositionItem** pVal) override;
  HRESULT GoForward(IPositionItem** pVal) override;
  HRESULT GetCurrent(IPositionItem** pVal) override;
  HRESULT GetAt(LONG lIndex, IPositionItem** pVal) override;
  HRESULT CanBack(VARIANT_BOOL* pbCan) override;
  HRESULT CanForward(VARIANT_BOOL* pbCan) override;
  HRESULT GetPositions(IPositionCollection** pVal) override;
  HRESULT AddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT BackHistory() override;
  HRESULT ForwardHistory() override;

  // IApplicationListener: the history acts on these three notifications.
  HRESULT OnAddHistory(LONG lLongitude, LONG lLatitude, LONG lRealScale, BSTR bstrTitle) override;
  HRESULT OnBackHistory() override;
  HRESULT OnForwardHistory() override;

 private:
  // The number of entries, after bringing the current index back into the
  // list (pages hold the live list and may remove entries).
  LONG ClampedCount();
  // Moves the current index by `step` when the entry there exists, handing
  // that entry out; S_FALSE (and no move) otherwise.
  HRESULT Step(LONG step, IPositionItem** pVal);
  // Asks the frame to show an entry's place: position, then scale.
  void MoveMapTo(IPositionItem* entry);

  com::ComPtr<IPositionCollection> positions_;
  LONG current_ = 0;
};

}  // namespace tarkel_history
