/*
 * Keeps one loader in the global interface table and fetches a pointer to it for the calling
 * thread. Register and Revoke change the table pointer and the cookie under lock_, which Get also
 * takes, so a lookup cannot meet a half-replaced registration. Failures go to a replaceable hook,
 * which LoaderLink calls with lock_ still held.
 */
#include "loader_link.h"

#include <com/activation.h>
#include <kernel/codepage.h>

#include <atomic>
#include <cstdio>

namespace fenric_vector {

namespace {

void WriteToStandardError(std::u16string_view text) {
  std::fprintf(stderr, "%s\n", kernel::Utf16ToUtf8Lossy(text).c_str());
}

std::atomic<ErrorBoxHook> g_error_box{WriteToStandardError};

}  // namespace

// Null is stored as the default, so g_error_box never holds null and ShowErrorBox can call it
// unchecked.
ErrorBoxHook SetErrorBoxHook(ErrorBoxHook hook) { return g_error_box.exchange(hook ? hook : WriteToStandardError); }

void ShowErrorBox(std::u16string_view text) { g_error_box.load()(text); }

void LoaderLink::Register(INetAccessCtrl* loader) {
  base::MutexLock guard(lock_);
  RevokeLocked();
  if (FAILED(com::CreateInstance(CLSID_StdGlobalInterfaceTable, &table_, CLSCTX_INPROC_SERVER)) || !table_) {
    table_.Reset();
    ShowErrorBox(u"ERROR:\nCoCreateInstance( CLSID_StdGlobalInterfaceTable )");
    return;
  }
  if (FAILED(table_->RegisterInterfaceInGlobal(loader, INetAccessCtrl::iid, &cookie_))) {
    cookie_ = 0;
    ShowErrorBox(u"ERROR:\nRegisterInterfaceInGlobal ");
  }
}

void LoaderLink::Revoke() {
  base::MutexLock guard(lock_);
  RevokeLocked();
}

void LoaderLink::RevokeLocked() {
  // Cookie 0 means nothing is registered; revoking needs the table, so it comes before the Reset.
  if (table_ && cookie_ != 0) table_->RevokeInterfaceFromGlobal(cookie_);
  cookie_ = 0;
  table_.Reset();
}

com::ComPtr<INetAccessCtrl> LoaderLink::Get() const {
  base::MutexLock guard(lock_);
  com::ComPtr<INetAccessCtrl> loader;
  if (!table_ || cookie_ == 0) return loader;
  if (FAILED(table_->GetInterfaceFromGlobal(cookie_, INetAccessCtrl::iid,
                                            reinterpret_cast<void**>(loader.ReleaseAndGetAddressOf())))) {
    loader.Reset();
    ShowErrorBox(u"ERROR:\nGetInterfaceFromGlobal ");
  }
  return loader;
}

}  // namespace fenric_vector
