#include <cache_space/cache_space.h>

#include "cache_messages.h"
#include "cache_progress_dialog.h"

#include <interfaces/msgbox.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <kernel/thread.h>
#include <user/thread_windows.h>
#include <user/user.h>

#include <algorithm>
#include <optional>

namespace cache_space {
namespace {

void ShowTableError(const char16_t* text) { MessageBoxW(0, text, u"", MB_OKCANCEL); }

}  // namespace

CacheSpace::CacheSpace(CacheSpaceHost* host) : host_(host) {}

CacheSpace::~CacheSpace() { Shutdown(); }

void CacheSpace::RegisterCache(ICacheAccessCtrl* cache) {
  if (table_ && cookie_) table_->RevokeInterfaceFromGlobal(cookie_);
  cookie_ = 0;
  if (!table_ &&
      (FAILED(com::CreateInstance(CLSID_StdGlobalInterfaceTable, &table_, CLSCTX_INPROC_SERVER)) || !table_)) {
    table_.Reset();
    ShowTableError(kTableCreateError);
    return;
  }
  if (FAILED(table_->RegisterInterfaceInGlobal(cache, ICacheAccessCtrl::iid, &cookie_))) {
    cookie_ = 0;
    ShowTableError(kTableRegisterError);
  }
}

void CacheSpace::Shutdown() {
  if (table_ && cookie_) table_->RevokeInterfaceFromGlobal(cookie_);
  cookie_ = 0;
  table_.Reset();
  if (dialog_) {
    dialog_->SetSite(nullptr);
    dialog_.Reset();
  }
}

com::ComPtr<ICacheAccessCtrl> CacheSpace::RegisteredCache() const {
  com::ComPtr<ICacheAccessCtrl> cache;
  if (!table_ || !cookie_ ||
      FAILED(table_->GetInterfaceFromGlobal(cookie_, ICacheAccessCtrl::iid,
                                            reinterpret_cast<void**>(cache.ReleaseAndGetAddressOf())))) {
    cache.Reset();
    ShowTableError(kTableGetError);
  }
  return cache;
}

std::optional<LONG> CacheSpace::Ask(const char16_t* text, LONG flags) {
  if (asking_) return std::nullopt;
  IApplicationCommand* command = host_->Command();
  com::ComPtr<IUnknown> helper;
  if (!command || FAILED(command->get_HelperObj(helper.GetAddressOf())) || !helper) return 0;
  com::ComPtr<IMsgBox> box = com::QueryTo<IMsgBox>(helper.Get());
  LONG answer = 0;
  if (box) {
    asking_ = true;
    box->MessageBox(automation::Bstr(text).Get(), automation::Bstr(u"").Get(), flags, &answer);
    asking_ = false;
  }
  return answer;
}

HRESULT CacheSpace::OnBeforeOverflow() {
  // The cache warns both when it nears the size set for it and when the disk
  // nears the space kept free; the text says which.
  ICacheAccessCtrl* cache = host_->Cache();
  LONG data_size = 0, cache_size = 0;
  const bool cache_full = cache && SUCCEEDED(cache->get_DataSize(&data_size)) &&
                          SUCCEEDED(cache->get_CacheSize(&cache_size)) && cache_size > 0 &&
                          int64_t{data_size} * 100 >= int64_t{cache_size} * kCacheNearlyFullPercent;
  if (!Ask(cache_full ? kCacheNearlyFull : kLowDisk, kWarningFlags)) return S_OK;
  host_->FireBeforeOverflow();
  // Without this the cache warns again on every write from now on.
  if (ICacheAccessCtrl* still = host_->Cache()) still->ContinueCaching();
  return S_OK;
}

HRESULT CacheSpace::OnError(LONG status) {
  if (status == kCacheParameterError) {
    MessageBoxW(host_->MapWindow(), kParameterError, u"", MB_OK);
    return S_OK;
  }
  // A deletion running now answers this already; once told the disk is full,
  // the user is not asked again.
  if (status != kCacheNoRoom || disk_full_ || deleting_) return S_OK;
  ICacheAccessCtrl* cache = host_->Cache();
  LONG data_size = 0;
  if (!cache || FAILED(cache->get_DataSize(&data_size))) data_size = 0;
  if (data_size <= 0) {
    if (Ask(kDiskFull, kWarningFlags)) disk_full_ = true;
    return S_OK;
  }
  const std::optional<LONG> answer = Ask(kDiskFullOffer, kOfferFlags);
  if (!answer) return S_OK;
  if (*answer == IDYES)
    RunDeletion();
  else
    disk_full_ = true;
  return S_OK;
}

HRESULT CacheSpace::OnLastChance() {
  if (deleting_) return S_OK;
  if (Ask(kLowDiskOffer, kOfferFlags) == IDYES) RunDeletion();
  return S_OK;
}

HRESULT CacheSpace::OnProgress(VARIANT_BOOL* keep_going) {
  if (!keep_going) return E_POINTER;
  *keep_going = cancelled_ ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

DWORD CacheSpace::DeletionThread(void* parameter) {
  auto* self = static_cast<CacheSpace*>(parameter);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (com::ComPtr<ICacheAccessCtrl> cache = self->RegisteredCache()) {
    LONG data_size = 0;
    if (SUCCEEDED(cache->get_DataSize(&data_size))) {
      LONG left = 0;
      cache->Reduce(std::max<LONG>(0, data_size - kDeletionMegabytes), VARIANT_TRUE, &left);
    }
  }
  CoUninitialize();
  return 0;
}

void CacheSpace::RunDeletion() {
  deleting_ = true;
  cancelled_ = false;
  // The component stays alive while its stack runs this loop, and nothing
  // but the progress dialog takes input: no window can quit the program
  // under it.
  com::ComPtr<IUnknown> component(host_->Component());
  user::ThreadWindowsDisabled windows_disabled;
  if (!dialog_) {
    dialog_ = com::Make<CacheProgressDialog>();
    dialog_->SetCommand(host_->Command());
    dialog_->SetSite(component.Get());
  }
  const bool shown = dialog_->Show(host_->MapWindow());

  std::optional<int> quit;
  HANDLE thread = CreateThread(nullptr, 0, &DeletionThread, this, 0, nullptr);
  while (thread && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
    // Sleeps until the thread ends, a message comes or another thread or
    // process calls in (the cache's progress questions among them).
    MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (shown ? dialog_->Pump(&quit) : (PumpWaitingMessages(0, &quit), false)) cancelled_ = true;
  }
  if (thread) CloseHandle(thread);
  if (shown) dialog_->Close();
  deleting_ = false;
  // A quit asked for meanwhile is acted on now that the loop is over.
  if (quit) PostQuitMessage(*quit);
}

}  // namespace cache_space
