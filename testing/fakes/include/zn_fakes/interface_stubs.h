// Implementations of the interfaces the frame calls on its components that
// answer E_NOTIMPL everywhere; a fake overrides the few methods its test
// uses.
#pragma once

#include <interfaces/map_window.h>
#include <interfaces/msgbox.h>
#include <interfaces/places.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>
#include <interfaces/skin.h>

#include <automation/dispatch.h>

namespace zn_fakes {

// Every method in these stubs fails the same way: it returns E_NOTIMPL, ignores its arguments and
// leaves out parameters exactly as the caller had them. A fake derives from a stub and overrides
// only what its test exercises, as CountingSkin does with Resize, so a test that strays onto
// another method meets a failure and not a plausible empty value. Each override has to match its
// interface declaration exactly, or the build breaks; when an interface method changes, its stub
// changes with it.
class IZORUserProfileStub : public automation::DualImpl<IZORUserProfile> {
 public:
  // A fake that overrides a flag getter should write VARIANT_TRUE, which is -1, and not 1, because
  // callers may compare against the constant.
  HRESULT get_CenterMark(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_CenterMark(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_LGage(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_LGage(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Division(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_Division(VARIANT_BOOL) override { return E_NOTIMPL; }
  // An override that answers text must hand out a newly allocated BSTR, since the caller frees it;
  // FakeProductFolder::Give does so by detaching one.
  HRESULT get_Palette(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Palette(BSTR) override { return E_NOTIMPL; }
  // The last position is read through three independent getters. A fake that overrides longitude
  // and latitude but not the scale still fails the third read, so override all three for a
  // complete position.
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

// A put is refused and nothing is kept, so a put followed by a get does not round-trip. A fake for
// print settings has to override both halves of a property and supply its own storage.
class IZORPrnProfileStub : public automation::DualImpl<IZORPrnProfile> {
 public:
  HRESULT get_PaperSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_PaperSize(LONG) override { return E_NOTIMPL; }
  HRESULT get_Orientation(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Orientation(LONG) override { return E_NOTIMPL; }
  HRESULT get_PrintQualityIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_PrintQualityIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_MarginLeft(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MarginLeft(LONG) override { return E_NOTIMPL; }
  // The spelling MerginRight belongs to the interface's method name. Changing it here alone would
  // leave the override matching nothing, and the file would not compile.
  HRESULT get_MerginRight(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MerginRight(LONG) override { return E_NOTIMPL; }
  HRESULT get_MarginTop(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MarginTop(LONG) override { return E_NOTIMPL; }
  HRESULT get_MarginBottom(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MarginBottom(LONG) override { return E_NOTIMPL; }
  HRESULT get_HeaderLeft(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_HeaderLeft(BSTR) override { return E_NOTIMPL; }
  HRESULT get_HeaderCenter(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_HeaderCenter(BSTR) override { return E_NOTIMPL; }
  HRESULT get_HeaderRight(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_HeaderRight(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FooterLeft(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FooterLeft(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FooterCenter(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FooterCenter(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FooterRight(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FooterRight(BSTR) override { return E_NOTIMPL; }
  // FilePath is declared separately on each of the four profile stubs, which share no base for it;
  // overriding it in a fake of one profile does nothing for the others.
  HRESULT get_FilePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FilePath(BSTR) override { return E_NOTIMPL; }
};

// With no override, reading the key or password fails, which a caller can tell apart from a
// successful read of an empty string.
class IZORKeyProfileStub : public automation::DualImpl<IZORKeyProfile> {
 public:
  HRESULT get_Key(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Key(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Password(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Password(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FilePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FilePath(BSTR) override { return E_NOTIMPL; }
};

// Longitude, latitude and scale fail one by one, so a fake that gives a home position needs all
// three getters.
class IZORHomeProfileStub : public automation::DualImpl<IZORHomeProfile> {
 public:
  HRESULT get_Longitude(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Longitude(LONG) override { return E_NOTIMPL; }
  HRESULT get_Latitude(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Latitude(LONG) override { return E_NOTIMPL; }
  HRESULT get_RealScale(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RealScale(LONG) override { return E_NOTIMPL; }
  HRESULT get_FilePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FilePath(BSTR) override { return E_NOTIMPL; }
};

// Unlike IZORProductFolder as FakeProductFolder implements it, each folder here also has a put.
// None is derived from BaseFolder: a fake that overrides only get_BaseFolder still fails for the
// other folders.
class IZORUserFolderStub : public automation::DualImpl<IZORUserFolder> {
 public:
  HRESULT get_BaseFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BaseFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FavoritesFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FavoritesFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SettingsFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SettingsFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_PalettesFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_PalettesFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DataFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SkinFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SkinFolder(BSTR) override { return E_NOTIMPL; }
};

// Base of CountingSkin, which replaces Resize alone; its Load, GetInfo, GetRect and
// GetBaseDirectory therefore still answer E_NOTIMPL, and that is how it acts as a manager with no
// skin loaded.
class ITarkelSkinStub : public automation::DualImpl<ITarkelSkin> {
 public:
  HRESULT Load(BSTR) override { return E_NOTIMPL; }
  // The VARIANT is not even set to empty, so a caller must initialise it before the call if it
  // clears it afterwards whatever the result.
  HRESULT GetInfo(BSTR, BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetRect(BSTR, RECT*) override { return E_NOTIMPL; }
  // An override that keeps the identifier has to copy the text, because an input BSTR stays the
  // caller's; CountingSkin copies it into a std::u16string.
  HRESULT Resize(BSTR, RECT*) override { return E_NOTIMPL; }
  HRESULT GetBaseDirectory(BSTR*) override { return E_NOTIMPL; }
};

// Rename fails without touching anything, so code under test that goes on after a rename should be
// seen handling the failure.
class IMapFavoritesStub : public automation::DualImpl<IMapFavorites> {
 public:
  HRESULT get_FullPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FullPath(BSTR) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR, BSTR) override { return E_NOTIMPL; }
  // The pointer is not set to null on failure. An override that succeeds must hand out a reference
  // the caller will release.
  HRESULT GetPositions(IPositionCollection**) override { return E_NOTIMPL; }
};

// Init fails as well, so a fake for code that checks it must override Init along with MessageBox.
class IMsgBoxStub : public automation::DualImpl<IMsgBox> {
 public:
  HRESULT Init(IUnknown*) override { return E_NOTIMPL; }
  // The answer comes back through the last parameter, which stays unwritten here; a caller that
  // reads it without checking the HRESULT sees its own starting value.
  HRESULT MessageBox(BSTR, BSTR, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT AboutBox() override { return E_NOTIMPL; }
};

// The largest stub, covering in one interface many properties that the fake engine spreads over
// its plot, vector, cache, net and loader parts. Nothing is forwarded to those parts: a fake
// window that should drive them must do so in its overrides.
class ITarkelMapWindowStub : public automation::DualImpl<ITarkelMapWindow> {
 public:
  HRESULT get_BackColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_BackColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_ForeColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_ForeColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_Longitude(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Longitude(LONG) override { return E_NOTIMPL; }
  HRESULT get_Latitude(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Latitude(LONG) override { return E_NOTIMPL; }
  HRESULT get_RealScale(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RealScale(LONG) override { return E_NOTIMPL; }
  HRESULT get_MapStyle(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MapStyle(LONG) override { return E_NOTIMPL; }
  HRESULT get_MapURL(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_MapURL(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ScaleURL(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ScaleURL(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DivisionURL(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DivisionURL(BSTR) override { return E_NOTIMPL; }
  // A property of its own beside BackColor; a fake that overrides one pair leaves the other
  // failing.
  HRESULT get_MapBackColor(OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT put_MapBackColor(OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT get_NetworkConnect(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_NetworkConnect(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_MapCacheSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MapCacheSize(LONG) override { return E_NOTIMPL; }
  HRESULT get_CacheFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CacheFolder(BSTR) override { return E_NOTIMPL; }
  HRESULT get_CacheSize(LONG*) override { return E_NOTIMPL; }
  HRESULT put_CacheSize(LONG) override { return E_NOTIMPL; }
  // SHORT is signed and 16 bits wide, so a port above 32767 shows up negative: 40000 reads back as
  // 40000 - 65536 = -25536. Tests that compare such ports should compare the converted value.
  HRESULT get_ServerPort(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_ServerPort(SHORT) override { return E_NOTIMPL; }
  HRESULT get_Proxy(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Proxy(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ProxyPort(SHORT*) override { return E_NOTIMPL; }
  HRESULT put_ProxyPort(SHORT) override { return E_NOTIMPL; }
  HRESULT get_UserName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_UserName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Password(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Password(BSTR) override { return E_NOTIMPL; }
  HRESULT get_RequestTimeOut(LONG*) override { return E_NOTIMPL; }
  HRESULT put_RequestTimeOut(LONG) override { return E_NOTIMPL; }
  HRESULT get_AccessType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_AccessType(LONG) override { return E_NOTIMPL; }
  // Results go out as VARIANTs here, while IMapPlotCtrl::GetMapPoint takes a RECT and writes
  // LONGs. An override must therefore set the type tag along with the value and cannot simply pass
  // these pointers on to the plot control.
  HRESULT GetMapPoint(LONG, LONG, LONG, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetViewPoint(LONG, LONG, LONG, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT HasScale(LONG, LONG, LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // Takes just two LONGs, with no request id or callback, unlike IMapRequest::RequestScaleMask, so
  // a caller learns nothing from this stub beyond the failure code.
  HRESULT RequestScaleMask(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT ImportPalette(BSTR) override { return E_NOTIMPL; }
  HRESULT ExportPalette(BSTR) override { return E_NOTIMPL; }
  HRESULT RequestLandName(LONG, LONG, LONG) override { return E_NOTIMPL; }
  // Fonts cross this interface as IDispatch, whereas IVectorAccessCtrl uses IFont; an override
  // that relays between them has to query for the other interface.
  HRESULT GetNoteFont(LONG, IDispatch**) override { return E_NOTIMPL; }
  HRESULT SetNoteFont(LONG, IDispatch*) override { return E_NOTIMPL; }
  HRESULT GetMarkVisibility(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetMarkVisibility(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetObjectVisibility(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetObjectVisibility(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetObjectColor(LONG, OLE_COLOR*) override { return E_NOTIMPL; }
  HRESULT SetObjectColor(LONG, OLE_COLOR) override { return E_NOTIMPL; }
  HRESULT ContinueCaching() override { return E_NOTIMPL; }
  HRESULT GetMapRange(LONG*, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT GetViewRange(RECT*) override { return E_NOTIMPL; }
  // On failure the caller's pointer keeps its old value, so a raw pointer passed here should start
  // as null.
  HRESULT get_Print(IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetLandName(BSTR*) override { return E_NOTIMPL; }
};

}  // namespace zn_fakes
