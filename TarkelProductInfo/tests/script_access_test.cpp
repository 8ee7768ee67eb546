// The classes as the frame and page scripts reach them: created by
// programmatic identifier through the registry, called by member name.
#include "fixture.h"

#include <TarkelProductInfo/TarkelProductInfo.h>
#include <com/activation.h>
#include <zn_testing/script_call.h>

namespace product_info_test {
namespace {

using zn_testing::ScriptObject;

// Takes the same two steps as a script host: programmatic identifier to CLSID, then an in-process
// object asked for IDispatch only. Failures are recorded without stopping, so the wrapper may hold
// null and callers should check get() before using it.
ScriptObject Create(const char16_t* progid, const CLSID& expected) {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << kernel::Utf16ToUtf8(progid).value();
  EXPECT_EQ(clsid, expected);
  com::ComPtr<IDispatch> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::iid, object.ReleaseAndGetVoidAddress()),
            S_OK);
  return ScriptObject(object);
}

class ScriptAccess : public InstalledRoot {
 protected:
  ScriptAccess() : InstalledRoot(true) {}
};

TEST_F(ScriptAccess, EveryClassIsCreatedByItsProgIdsAndReadByName) {
  // The cases mix identifiers with and without the ".1" suffix, so both forms have to be
  // registered. "defaultsfolder" is in lower case on purpose: members must be found whatever their
  // case.
  const struct {
    const char16_t* progid;
    const CLSID& clsid;
    const char16_t* member;
    std::string value;
  } cases[] = {
      {u"Vlr.ZendraNet.App.ZORProductInfo.1", CLSID_ZORProductInfo, u"Version", "3, 1, 4, 15"},
      {u"Vlr.ZendraNet.App.ZORProductFolder", CLSID_ZORProductFolder, u"defaultsfolder",
       (install() / "Defaults").string()},
      {u"Vlr.ZendraNet.App.ZORSharedFolder.1", CLSID_ZORSharedFolder, u"GeodeckFolder",
       "/usr/local/share/Velmora Shared/Geodeck"},
      {u"Vlr.ZendraNet.App.ZORUserFolder", CLSID_ZORUserFolder, u"SettingsFolder", (user() / "Settings").string()},
      {u"Vlr.ZendraNet.App.ZORSpecialFolder.1", CLSID_ZORSpecialFolder, u"MyDocumentsFolder", docs().string()},
  };
  for (const auto& c : cases) {
    ScriptObject object = Create(c.progid, c.clsid);
    // Ends the test if creation failed, before a member is called on a null object.
    ASSERT_TRUE(object.get());
    const zn_testing::ScriptResult result = object.Get(c.member);
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(kernel::Utf16ToUtf8(result.value.AsText()).value(), c.value);
  }
}

TEST_F(ScriptAccess, SpecialFolderTakesItsNumberAndUserFolderIgnoresPuts) {
  ScriptObject special = Create(u"Vlr.ZendraNet.App.ZORSpecialFolder", CLSID_ZORSpecialFolder);
  // The property takes a parameter, so the folder number travels as a call argument. The getter's
  // E_FAIL for number 3 must reach the script as the result of the call.
  EXPECT_EQ(special.Get(u"SpecialFolder", {0}).value.AsText(), u"/usr");
  EXPECT_EQ(special.Get(u"SpecialFolder", {3}).hr, E_FAIL);

  ScriptObject user_folder = Create(u"Vlr.ZendraNet.App.ZORUserFolder.1", CLSID_ZORUserFolder);
  // The put reports success, so a script that assigns the property goes on running, but the next
  // read still gives the real folder.
  EXPECT_EQ(user_folder.Put(u"SettingsFolder", u"/elsewhere"), S_OK);
  EXPECT_EQ(kernel::Utf16ToUtf8(user_folder.Get(u"SettingsFolder").value.AsText()).value(),
            (user() / "Settings").string());
}

}  // namespace
}  // namespace product_info_test
