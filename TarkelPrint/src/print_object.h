// The print object: a listener of the frame that prints the main map's view
// on one page when the frame broadcasts ShowPrintDialog(TRUE). The job runs
// once that broadcast has returned (a message to its own hidden window), so
// every listener hears the opening before the closing ShowPrintDialog(FALSE)
// the job ends with. One job at a time: a request while a job runs is
// refused. The job holds the frame and its parts for its whole run; clearing
// the site (the application ending) cancels a running job.
#pragma once

#include <TarkelPrint/TarkelPrint.h>
#include <automation/dispatch.h>
#include <com/object.h>
#include <frame_listener/application_listener.h>

#include <print/page_setup.h>

#include "print_settings.h"

namespace tarkel_print {

class PrintProgressDialog;

class TarkelPrintObject
    : public com::Object<automation::DualImpl<ITarkelPrintObject>, frame_listener::ApplicationListenerImpl,
                         frame_listener::ApplicationSiteImpl> {
 public:
  HRESULT FinalConstruct();
  ~TarkelPrintObject() override;

  // IApplicationListener
  HRESULT OnShowPrintDialog(VARIANT_BOOL bOpen) override;

 protected:
  HRESULT OnSiteChanged(IUnknown* previous, IUnknown* current) override;

 private:
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The whole job, from the profile to the closing broadcast.
  void RunJob();
  // The page on the printer the dialog chose, with the dialog's margins
  // (hundredths of millimetres), while the progress dialog is up.
  void PrintPage(IApplicationCommand* frame, HWND owner, const PAGESETUPDLGW& printer, const Margins& margins);

  PrintSettings settings_;
  HWND window_ = 0;
  bool busy_ = false;      // a job is queued or running
  bool stopping_ = false;  // the site was cleared during the job
  PrintProgressDialog* progress_ = nullptr;
};

}  // namespace tarkel_print
