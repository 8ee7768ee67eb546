#include <cache_space/map_data_update.h>

#include "update_client.h"
#include "update_file.h"

#include <automation/bstr.h>
#include <com/activation.h>
#include <kernel/codepage.h>

#include <system_error>

namespace cache_space {

struct MapDataUpdate::Job {
  UpdateRequest request;
  HWND window = 0;
  DATE date = 0;  // written by the thread before it posts
};

namespace {

// A BSTR property of the internet request object in CP932 bytes; empty when
// it cannot be read or written in that code page.
std::string Cp932Property(INetAccessCtrl* net, HRESULT (INetAccessCtrl::*get)(BSTR*)) {
  automation::Bstr value;
  if (!net || FAILED((net->*get)(value.ReleaseAndGetAddressOf()))) return {};
  return kernel::Utf16ToCp932(value.View()).value_or(std::string());
}

}  // namespace

void MapDataUpdate::Start(std::u16string_view url) {
  if (thread_.joinable()) return;
  auto job = std::make_shared<Job>();
  INetAccessCtrl* net = host_->NetAccess();
  job->request.url = kernel::Utf16ToUtf8Lossy(url);
  job->request.user_name = Cp932Property(net, &INetAccessCtrl::get_UserName);
  job->request.password = Cp932Property(net, &INetAccessCtrl::get_Password);
  SHORT port = 0;
  // A port above 32767 arrives as a negative short.
  if (net && SUCCEEDED(net->get_ServerPort(&port))) job->request.port = static_cast<uint16_t>(port);
  job->window = host_->MapWindow();
  job_ = job;
  try {
    thread_ = std::thread([job] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      bool read = false;
      if (std::optional<std::string> body = FetchUpdateFile(job->request)) {
        if (std::optional<DATE> date = ReadReleaseDate(*body)) {
          job->date = *date;
          read = true;
        }
      }
      PostMessageW(job->window, WM_MAP_UPDATECHECKED, read ? 1 : 0, 0);
      CoUninitialize();
    });
  } catch (const std::system_error&) {
    job_.reset();
    PostMessageW(host_->MapWindow(), WM_MAP_UPDATECHECKED, 0, 0);
  }
}

void MapDataUpdate::OnChecked(WPARAM date_read) {
  if (thread_.joinable()) thread_.join();
  if (date_read && job_) host_->SetWholeUpdateDate(job_->date);
  job_.reset();
  // A logout while the check ran keeps the map offline.
  if (!host_->LoggedIn()) return;
  host_->SetNetworkConnect(VARIANT_TRUE);
  host_->ReloadMap();
  host_->Redraw();
}

void MapDataUpdate::Stop() {
  if (thread_.joinable()) thread_.join();
  job_.reset();
}

}  // namespace cache_space
