// The print map over the real vector map object: each print job gets a map of
// its own, on the main map's loader, set up for paper.
#include <web_adapter/print_map_access.h>

#include <FenricVectorCtrl/FenricVectorCtrl.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>
#include <zn_fakes/fake_frame.h>

#include <automation/bstr.h>
#include <automation/dispatch.h>
#include <com/activation.h>
#include <com/class_factory.h>
#include <com/site.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zn_fakes::FakeFrame;

// A user profile that answers only get_Division, the one setting the print map reads from it. The
// other members refuse with E_NOTIMPL.
class DisplaySettings : public com::Object<automation::DualImpl<IZORUserProfile>> {
 public:
  // Off by default. A test must switch it on before CreatePrintMap, because Init reads it while
  // the map is being made.
  VARIANT_BOOL division = VARIANT_FALSE;
  HRESULT get_Division(VARIANT_BOOL* value) override {
    *value = division;
    return S_OK;
  }
  HRESULT get_CenterMark(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_CenterMark(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_LGage(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_LGage(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_Division(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Palette(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Palette(BSTR) override { return E_NOTIMPL; }
  HRESULT get_LongitudeOfLastPosition(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LongitudeOfLastPosition(LONG) override { return E_NOTIMPL; }
  HRESULT get_LatitudeOfLastPosition(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LatitudeOfLastPosition(LONG) override { return E_NOTIMPL; }
  HRESULT get_RealScaleOfLastPosition(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RealScaleOfLastPosition(LONG) override { return E_NOTIMPL; }
  HRESULT get_MainWindowCondition(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_MainWindowCondition(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ControlerWindowCondition(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ControlerWindowCondition(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FilePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FilePath(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Skin(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Skin(BSTR) override { return E_NOTIMPL; }
};

// A user folder that knows only where the palettes are. The owner below uses a second one as its
// loader, where nothing but the object's identity matters.
class UserFolders : public com::Object<automation::DualImpl<IZORUserFolder>> {
 public:
  std::string palettes;  // UTF-8
  // Detach hands the new string to the caller, who must free it, as is the rule for BSTR out
  // values.
  HRESULT get_PalettesFolder(BSTR* value) override {
    *value = automation::Bstr::FromUtf8(palettes).Detach();
    return S_OK;
  }
  HRESULT get_BaseFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BaseFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FavoritesFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FavoritesFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SettingsFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SettingsFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT put_PalettesFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DataFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SkinFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SkinFolder(BSTR) override { return E_NOTIMPL; }
};

// Hands out the real vector map objects and keeps each one it made, so the
// test can look at the map inside a print map.
class KeepingFactory : public com::ClassFactoryBase {
 public:
  explicit KeepingFactory(com::ComPtr<IClassFactory> real) : real_(std::move(real)) {}
  std::vector<com::ComPtr<IVectorAccessCtrl>> made;

  // The pointer in ppv is of whatever interface riid names. Treating it as IUnknown works because
  // every COM interface begins with the IUnknown slots. The maps are kept in order of creation, so
  // made[0] belongs to the first print map, and the reference held here lets a test look at a map
  // after its print map is gone.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    HRESULT hr = real_->CreateInstance(outer, riid, ppv);
    if (SUCCEEDED(hr)) made.push_back(com::QueryTo<IVectorAccessCtrl>(static_cast<IUnknown*>(*ppv)));
    return hr;
  }

 private:
  com::ComPtr<IClassFactory> real_;
};

// Supplies what CreatePrintMap asks of its owner: a frame with the profile and folder components,
// a loader object and a map address. Tests change the public members before creating a print map.
class Owner : public web_adapter::PrintMapOwner {
 public:
  com::ComPtr<FakeFrame> frame = com::Make<FakeFrame>();
  com::ComPtr<DisplaySettings> settings = com::Make<DisplaySettings>();
  com::ComPtr<UserFolders> folders = com::Make<UserFolders>();
  com::ComPtr<UserFolders> loader = com::Make<UserFolders>();  // any object stands for the loader here

  // The palettes folder must be a real one, since Init fails when the palette cannot be imported.
  // ZN_SOURCE_DIR has to be set in the environment: getenv answers null without it, and a string
  // cannot be built from null.
  Owner() {
    frame->SetComponent(FakeFrame::Component::UserProfile, settings->GetUnknown());
    frame->SetComponent(FakeFrame::Component::UserFolder, folders->GetUnknown());
    folders->palettes = std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/Defaults/Palettes";
  }
  IApplicationCommand* Command() override { return frame.Get(); }
  IUnknown* Loader() override { return loader->GetUnknown(); }
  std::u16string MapUrl() override { return map_url; }

  // Not the built-in server: where the window's map was pointed.
  std::u16string map_url = u"http://127.0.0.1/cgi-bin/zendra/GetDisp.cgi?";
};

// Puts a KeepingFactory in front of the real class for the length of one test, so that the maps
// created inside PrintMapAccess come within reach.
struct PrintMapTest : ::testing::Test {
  com::ComPtr<KeepingFactory> factory;
  DWORD cookie = 0;
  Owner owner;

  void SetUp() override {
    // The real factory is fetched before the keeping one is registered under the same class id. In
    // the other order the lookup could return the keeping factory itself.
    com::ComPtr<IClassFactory> real;
    ASSERT_EQ(CoGetClassObject(CLSID_VectorAccessCtrl, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid,
                               reinterpret_cast<void**>(real.GetAddressOf())),
              S_OK);
    factory = com::Make<KeepingFactory>(real);
    // The in-process context is among those PrintMapAccess asks for, so its CoCreateInstance can
    // find this registration. REGCLS_MULTIPLEUSE lets one registration serve several creations, as
    // the first test needs for its two maps.
    ASSERT_EQ(CoRegisterClassObject(CLSID_VectorAccessCtrl, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
  }
  // Without this the next test would find this test's factory where it looks for the real one.
  void TearDown() override { CoRevokeClassObject(cookie); }
};

OLE_COLOR ColorOf(IVectorAccessCtrl* map, LONG object_class) {
  // The start value equals none of the expected colours, so a getter that answered S_OK without
  // writing would fail the equality checks.
  OLE_COLOR color = 0x12345678;
  EXPECT_EQ(map->GetObjectColor(object_class, &color), S_OK);
  return color;
}

TEST_F(PrintMapTest, EachJobGetsItsOwnMapOnTheWindowsServerInPaperColours) {
  owner.settings->division = VARIANT_TRUE;
  com::ComPtr<IUnknown> first, second;
  ASSERT_EQ(web_adapter::CreatePrintMap(owner, first.GetAddressOf()), S_OK);
  ASSERT_EQ(web_adapter::CreatePrintMap(owner, second.GetAddressOf()), S_OK);
  ASSERT_EQ(factory->made.size(), 2u);
  // The jobs must differ on both levels: in the print map handed out and in the vector map inside
  // it.
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_NE(factory->made[0].Get(), factory->made[1].Get());
  EXPECT_TRUE(com::QueryTo<IVectorAreaDraw>(first.Get()));
  EXPECT_FALSE(com::QueryTo<IVectorAccessCtrl>(first.Get()));  // only the drawing interface is offered

  for (IVectorAccessCtrl* map : {factory->made[0].Get(), factory->made[1].Get()}) {
    automation::Bstr url;
    ASSERT_EQ(map->get_MapURL(url.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(url.View(), owner.map_url);
    // Starts at 0 so that the expected 1 can only come from the map.
    LONG style = 0;
    map->get_MapStyle(&style);
    EXPECT_EQ(style, 1);
    // An OLE_COLOR holds red in its lowest byte, so 0x000000FF is pure red. Divisions were
    // switched on above, which makes Init override the palette here.
    EXPECT_EQ(ColorOf(map, 30), 0x000000FFu);
    for (LONG object_class = 39; object_class <= 44; ++object_class) EXPECT_EQ(ColorOf(map, object_class), 0u);
    com::ComPtr<IUnknown> site;
    ASSERT_EQ(com::QueryTo<IObjectWithSite>(map)->GetSite(IUnknown::iid, reinterpret_cast<void**>(site.GetAddressOf())),
              S_OK);
    // The site was asked for as IUnknown, so both sides are object identities and can be compared
    // as pointers.
    EXPECT_EQ(site.Get(), owner.loader->GetUnknown());
  }

  // The last release of a print map takes its map off the loader.
  first.Reset();
  com::ComPtr<IUnknown> site;
  // The factory's reference keeps the inner map alive, so its site can still be asked for. GetSite
  // answers E_FAIL when no site is set.
  EXPECT_EQ(com::QueryTo<IObjectWithSite>(factory->made[0].Get())
                ->GetSite(IUnknown::iid, reinterpret_cast<void**>(site.GetAddressOf())),
            E_FAIL);
}

TEST_F(PrintMapTest, DivisionsKeepThePaletteColourWhenNotShownAndAMissingPaletteFails) {
  com::ComPtr<IUnknown> print;
  ASSERT_EQ(web_adapter::CreatePrintMap(owner, print.GetAddressOf()), S_OK);
  // Division is left at its default of false, so Init does not touch class 30 and the colour from
  // the palette file, which is not pure red, must remain.
  EXPECT_NE(ColorOf(factory->made[0].Get(), 30), 0x000000FFu);

  // Only the next creation reads the folder; the print map made above is not affected. The import
  // is then tried below /nonexistent, its failure comes back through Init, and the out pointer
  // stays null.
  owner.folders->palettes = "/nonexistent";
  com::ComPtr<IUnknown> failed;
  EXPECT_TRUE(FAILED(web_adapter::CreatePrintMap(owner, failed.GetAddressOf())));
  EXPECT_FALSE(failed);
}

}  // namespace
