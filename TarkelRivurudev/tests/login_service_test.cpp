// The login component with the real login client against the login service
// stand-in over TLS: logging in stores the temporary key protected, the key
// is renewed before it expires (under a clock the test moves), quitting logs
// out, and the service's refusals reach the user as their texts.
#include "dial_up.h"
#include "login_store.h"
#include "sited_login.h"

#include <inet/inet.h>
#include <protect/protect.h>
#include <registry/registry.h>
#include <user/user.h>
#include <zn_login_service/login_service.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarkel_rivurudev_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

constexpr char kAccounts[] = R"({"lifetime": 3600, "accounts": {
  "ACCESS": {"password": "p&ss word"},
  "EXPIRED": {"password": "x", "status": -12}}})";

// Online, and never a modem: the login is asked at once and logout asks
// nothing. (The machine's own connection state may well be offline here.)
class OnlineDialUp : public tarkel_rivurudev::DialUp {
 public:
  bool IsOnline() override { return true; }
  bool IsModemConnection() override { return false; }
  bool Dial() override { return true; }
  void HangUp() override {}
};

void SetSettingsText(const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, tarkel_rivurudev::SettingsPath(1).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

std::string Ascii(const std::u16string& text) { return {text.begin(), text.end()}; }

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class LoginServiceTest : public ::testing::Test, public SitedLogin {
 protected:
  static void SetUpTestSuite() {
    service_folder_ = new zn_testing::TempDir;
    service_ = new zn_testing::LoginService(service_folder_->path(), kAccounts);
    inet::OverrideCaBundle(service_->ca().string());
  }
  static void TearDownTestSuite() {
    inet::OverrideCaBundle("");
    delete service_;
    delete service_folder_;
  }

  LoginServiceTest() {
    protect::SetKeyFolder(key_folder().string());
    tarkel_rivurudev::SetDialUpForTesting(&dial_up_);
    user::SetClockForTesting([this] { return now_.load(); });
    SetSettingsText("ServerName", service_->server_name());
    SetSettingsText("CgiPath", "/cgi-bin");
  }
  ~LoginServiceTest() override {
    ReleaseLogin();
    tarkel_rivurudev::SetDialUpForTesting(nullptr);
    user::SetClockForTesting({});
    protect::SetKeyFolder("");
  }

  // The frame's quit as the login sees it: the logout request, then the
  // site cleared, which waits for the logout to finish.
  void Quit() {
    frame->RequestRivurudev(VARIANT_FALSE);
    ASSERT_EQ(SetSite(nullptr), S_OK);
  }

  // The requests the service logged since the test began.
  std::vector<std::string> Requests() const {
    std::vector<std::string> all = service_->Requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(logged_before_, all.size())), all.end()};
  }
  static std::string Logged(const std::string& target) { return service_->LoggedAs(target); }
  fs::path key_folder() const { return keys_.path() / "protect"; }

  // The installed registry: the login client is the built one, found by its
  // class identifier.
  zn_testing::ScopedRegistryRoot registry_{/*copy_build_registry=*/true};
  zn_testing::TempDir keys_;
  std::atomic<uint64_t> now_{1'000'000};

  static zn_testing::TempDir* service_folder_;
  static zn_testing::LoginService* service_;

 private:
  OnlineDialUp dial_up_;
  size_t logged_before_ = service_->Requests().size();
};

zn_testing::TempDir* LoginServiceTest::service_folder_ = nullptr;
zn_testing::LoginService* LoginServiceTest::service_ = nullptr;

TEST_F(LoginServiceTest, LogsInRenewsBeforeExpiryAndLogsOutOnQuit) {
  // A key left from an earlier run that the service no longer knows is
  // tried first, then replaced by a fresh login without a word to the user.
  ASSERT_TRUE(tarkel_rivurudev::WriteTempKey(1, u"STALE"));
  Create();
  Login();
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn));
  EXPECT_THAT(box->shown, IsEmpty());
  const std::u16string first = TempKey();
  ASSERT_EQ(first.size(), 33u);
  EXPECT_THAT(Requests(), ElementsAre(Logged("/cgi-bin/relogin.cgi?tmpkey=STALE"),
                                      Logged("/cgi-bin/login.cgi?access_key=ACCESS&pwd=p%26ss%20word")));

  // Just before the renewal falls due nothing is sent; at it, the key is
  // renewed with the one the service handed out.
  now_ += 3'569'999;
  Drain();
  EXPECT_EQ(Requests().size(), 2u);
  now_ += 1;
  PumpUntilCompletions(2);
  EXPECT_THAT(Completions(), ElementsAre(kLoggedIn, kLoggedIn));
  const std::u16string renewed = TempKey();
  EXPECT_EQ(renewed.size(), 33u);
  EXPECT_NE(renewed, first);
  EXPECT_EQ(Requests().back(), Logged("/cgi-bin/relogin.cgi?tmpkey=" + Ascii(first)));

  Quit();
  EXPECT_EQ(Requests().back(), Logged("/cgi-bin/logout.cgi?tmpkey=" + Ascii(renewed)));
  EXPECT_EQ(Requests().size(), 4u);
}

TEST_F(LoginServiceTest, RefusedLoginsShowTheirTexts) {
  const struct {
    const char16_t* key;
    const char16_t* password;
    const char* text;
  } cases[] = {
      {u"ACCESS", u"wrong", "アクセスキーまたはパスワードが間違っています。"},
      {u"EXPIRED", u"x", "アクセスキーの有効期限が終了しています。"},
  };
  Create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    profile->key = c.key;
    profile->password = c.password;
    box->shown.clear();
    frame->ClearCalls();
    Login();
    EXPECT_THAT(box->texts(), ElementsAre(c.text));
    EXPECT_THAT(Completions(), ElementsAre(kLoggedOut));
    EXPECT_EQ(TempKey(), u"");
  }
}

TEST_F(LoginServiceTest, StoredKeyIsForThisUserOnly) {
  Create();
  Login();
  const std::u16string stored = TempKey();
  ASSERT_EQ(stored.size(), 33u);
  const fs::path key_file = key_folder() / protect::kKeyFileName;
  EXPECT_EQ(ModeOf(key_folder()), 0700u);
  EXPECT_EQ(ModeOf(key_file), 0600u);

  // A key that others could read is refused rather than used.
  fs::permissions(key_file, fs::perms::others_read, fs::perm_options::add);
  EXPECT_EQ(TempKey(), u"");
  fs::permissions(key_file, fs::perms::others_read, fs::perm_options::remove);
  EXPECT_EQ(TempKey(), stored);

  if (geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  // Another user gets through to the key's folder (a file beside it of mode
  // 0644 is readable) but not to the key.
  const fs::path beside = keys_.path() / "beside";
  std::ofstream(beside) << "x";
  fs::permissions(beside,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(keys_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  const auto read_as_nobody = [](const fs::path& path) {
    return zn_testing::RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups cat '" + path.string() +
                                  "' >/dev/null 2>&1 && echo read || echo refused");
  };
  EXPECT_EQ(read_as_nobody(beside), "read\n");
  EXPECT_EQ(read_as_nobody(key_file), "refused\n");
}

}  // namespace
}  // namespace tarkel_rivurudev_test
