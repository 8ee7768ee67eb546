// Stores a service access key and password in the current user's key
// profile, the file the frame binds at start-up, as the settings page does:
//   zn_account <access key> <password>
// The run command uses it to log the viewer in to the login stand-in. The
// exit status is non-zero when the user folder or the profile fails.
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/ptr.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>

#include <cstdio>
#include <string>

namespace {

template <typename Interface>
com::ComPtr<Interface> Create(const char16_t* progid, REFIID iid) {
  CLSID clsid{};
  com::ComPtr<Interface> object;
  if (FAILED(CLSIDFromProgID(progid, &clsid))) return object;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

int Store(const char* key, const char* password) {
  auto folders = Create<IZORUserFolder>(u"Vlr.ZendraNet.App.ZORUserFolder", IID_IZORUserFolder);
  auto profile = Create<IZORKeyProfile>(u"Vlr.ZendraNet.App.ZORKeyProfile", IID_IZORKeyProfile);
  if (!folders || !profile) {
    std::fprintf(stderr, "zn_account: the user folder or key profile class is not registered\n");
    return 1;
  }
  automation::Bstr settings;
  if (FAILED(folders->get_SettingsFolder(settings.ReleaseAndGetAddressOf())) || settings.ToUtf8().empty()) {
    std::fprintf(stderr, "zn_account: the user has no settings folder\n");
    return 1;
  }
  // The frame binds the key profile to the same file.
  const automation::Bstr file = automation::Bstr::FromUtf8(settings.ToUtf8() + "/ZDkey.xml");
  if (FAILED(profile->put_FilePath(file.Get())) || FAILED(profile->put_Key(automation::Bstr::FromUtf8(key).Get())) ||
      FAILED(profile->put_Password(automation::Bstr::FromUtf8(password).Get()))) {
    std::fprintf(stderr, "zn_account: cannot write %s\n", file.ToUtf8().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zn_account <access key> <password>\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  const int status = Store(argv[1], argv[2]);
  CoUninitialize();
  return status;
}
