/*
 * Brings the application up in one long sequence and takes it down again, keeping enough state to
 * undo whatever part was reached. Components are created in four runs over the table, and between
 * the runs earlier ones are wired up for what follows. Windows, home position and login then go
 * out as broadcasts of the inherited hub, so the sites have to be set before the first of them.
 * Two flags record that sites were handed out and windows asked for, and each undo step clears its
 * flag, so a failed start and Quit can share those steps.
 */
#include "frame_object.h"

#include "components.h"
#include "placement.h"
#include "splash_window.h"

#include <interfaces/map_window.h>
#include <interfaces/places.h>
#include <interfaces/product_info.h>
#include <interfaces/profiles.h>
#include <interfaces/skin.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/site.h>
#include <kernel/thread.h>
#include <user/dialog.h>
#include <user/queue.h>

#include <memory>

namespace tarkel_frame {
namespace {

// The components given the frame as site, in this order (which is the order
// of every broadcast); their sites are cleared in the reverse one.
constexpr Part kSiteOrder[] = {Part::Controler, Part::MainMap,   Part::SubMap, Part::Function, Part::Favorites,
                               Part::History,   Part::Rivurudev, Part::Print,  Part::HelperObj};

// The windows destroyed at shutdown, in this order.
constexpr std::u16string_view kDestroyOrder[] = {kPrintDialogId, kControlerId, kFunctionId, kSubMapId, kMainMapId};

// The components released at shutdown, in this order.
constexpr Part kReleaseOrder[] = {Part::History,      Part::Favorites,  Part::Function,      Part::SubMap,
                                  Part::MainMap,      Part::Controler,  Part::ProductInfo,   Part::ProductFolder,
                                  Part::SharedFolder, Part::UserFolder, Part::SpecialFolder, Part::UserProfile,
                                  Part::PrnProfile,   Part::KeyProfile, Part::HomeProfile,   Part::SkinManager,
                                  Part::Rivurudev,    Part::Print,      Part::HelperObj};
// The check compares counts, so a new Part has to be added to the list above as well; one left out
// would not be taken out of its slot by TakeComponents.
static_assert(std::size(kReleaseOrder) == static_cast<size_t>(Part::Count));

// The windowed components by their place in the window map; the print
// object's entry stays empty.
constexpr std::pair<WindowKey, Part> kWindowMap[] = {{WindowKey::MainMap, Part::MainMap},
                                                     {WindowKey::SubMap, Part::SubMap},
                                                     {WindowKey::Controler, Part::Controler},
                                                     {WindowKey::Function, Part::Function}};

// Bound to both the user and the print profile, which therefore share one file.
constexpr char16_t kUserSettingsFile[] = u"ZenNet.xml";
constexpr char16_t kKeySettingsFile[] = u"ZDkey.xml";
constexpr char16_t kHomeSettingsFile[] = u"ZDcommon.xml";

// A null object, a failing getter and an empty text give the same empty result. Callers may pass
// the pointer of a temporary, since that lives until the whole call expression is done.
template <class I>
std::u16string TextOf(I* object, HRESULT (I::*getter)(BSTR*)) {
  automation::Bstr text;
  if (!object || FAILED((object->*getter)(text.ReleaseAndGetAddressOf()))) return {};
  return std::u16string(text.View());
}

// Gives 0 for a null object or a failed getter, which MoveHome then replaces by a default like any
// other value below 1.
template <class I>
LONG NumberOf(I* object, HRESULT (I::*getter)(LONG*)) {
  LONG value = 0;
  if (!object || FAILED((object->*getter)(&value))) return 0;
  return value;
}

std::u16string InFolder(const std::u16string& folder, std::u16string_view name) {
  return folder + u"/" + std::u16string(name);
}

// A command argument for a window identifier.
automation::Bstr WindowId(std::u16string_view id) { return automation::Bstr(id); }

// The box has no owner and is modal: start-up waits here until the user has dismissed it.
void ShowFailure(const char16_t* message) { MessageBoxW(0, message, kFailureCaption, MB_ICONHAND | MB_OK); }

}  // namespace

// A start-up that fails is undone here and not through Quit, so no placements are written and no
// quit message is posted.
HRESULT TarkelFrameObject::FinalConstruct() {
  const HRESULT hr = StartUp();
  if (FAILED(hr)) TearDown();
  return hr;
}

HRESULT TarkelFrameObject::StartUp() {
  // An address inside this library, by which ResourceModuleOf finds the module whose resources
  // hold the splash picture.
  static const int in_this_library = 0;
  splash_ = ShowSplash(ResourceModuleOf(&in_this_library));

  // The bounds 5, 14 and 15 are positions in kComponents and have to move with it: the four parts
  // of kWindowMap belong in the first run, the folders and profiles used by BindProfiles before
  // 14, and the favorites before 15.
  HRESULT hr = CreateComponents(0, 5);
  if (FAILED(hr)) return hr;
  for (const auto& [key, which] : kWindowMap) window_slot(key) = com::QueryTo<IWindowHandle>(part(which));
  hr = CreateComponents(5, 14);
  if (FAILED(hr)) return hr;
  BindProfiles();
  hr = CreateComponents(14, 15);
  if (FAILED(hr)) return hr;
  HandFavoritesTheirFolder();
  hr = CreateComponents(15, kComponentCount);
  if (FAILED(hr)) return hr;

  SetSites();
  hr = LoadSkin();
  if (FAILED(hr)) return hr;
  ReadPlacements();
  CreateWindows();
  if (auto map = com::QueryTo<ITarkelMapWindow>(part(Part::MainMap))) map->put_CacheSize(kMapCacheSize);
  MoveHome();
  // The hub lets a login through only with a stored key and password, so the key profile must have
  // been given its file by now.
  RequestRivurudev(VARIANT_TRUE);
  CloseSplash(std::exchange(splash_, 0));
  // Comes before the two Show broadcasts, so that the windows are not first shown at another
  // place.
  ApplyPlacements();
  Show(WindowId(kMainMapId).Get());
  Show(WindowId(kControlerId).Get());
  return S_OK;
}

HRESULT TarkelFrameObject::CreateComponents(size_t first, size_t last) {
  for (size_t i = first; i < last; ++i) {
    const Component& component = kComponents[i];
    com::ComPtr<IUnknown>& slot = part_slot(component.part);
    const HRESULT hr = com::CreateInstance(component.clsid, &slot);
    // A failure counts only when the entry has a message. Otherwise the slot stays empty and the
    // loop goes on, so users of such a part have to cope with a null pointer.
    if (FAILED(hr) && component.failure_message) {
      ShowFailure(component.failure_message);
      return hr;
    }
  }
  return S_OK;
}

// Must run before LoadSkin and ReadPlacements, which take the skin name and the window texts from
// the user profile.
void TarkelFrameObject::BindProfiles() {
  const std::u16string settings =
      TextOf(com::QueryTo<IZORUserFolder>(part(Part::UserFolder)).Get(), &IZORUserFolder::get_SettingsFolder);
  // Unbound profiles read their defaults and write nothing.
  if (settings.empty()) return;
  const automation::Bstr user(InFolder(settings, kUserSettingsFile)), key(InFolder(settings, kKeySettingsFile)),
      home(InFolder(settings, kHomeSettingsFile));
  if (auto profile = com::QueryTo<IZORUserProfile>(part(Part::UserProfile))) profile->put_FilePath(user.Get());
  if (auto profile = com::QueryTo<IZORPrnProfile>(part(Part::PrnProfile))) profile->put_FilePath(user.Get());
  if (auto profile = com::QueryTo<IZORKeyProfile>(part(Part::KeyProfile))) profile->put_FilePath(key.Get());
  if (auto profile = com::QueryTo<IZORHomeProfile>(part(Part::HomeProfile))) profile->put_FilePath(home.Get());
}

void TarkelFrameObject::HandFavoritesTheirFolder() {
  const automation::Bstr folder(
      TextOf(com::QueryTo<IZORUserFolder>(part(Part::UserFolder)).Get(), &IZORUserFolder::get_FavoritesFolder));
  if (auto favorites = com::QueryTo<IMapFavorites>(part(Part::Favorites))) favorites->put_FullPath(folder.Get());
}

void TarkelFrameObject::SetSites() {
  // Set before the loop, so that a failure later in start-up, such as a skin that does not load,
  // has the sites cleared again.
  sites_set_ = true;
  for (Part which : kSiteOrder) {
    if (auto listener = com::QueryTo<IObjectWithSite>(part(which))) listener->SetSite(site());
  }
}

void TarkelFrameObject::ClearSites() {
  // The exchange makes a second call do nothing and skips the walk when no site was ever handed
  // out.
  if (!std::exchange(sites_set_, false)) return;
  for (auto it = std::rbegin(kSiteOrder); it != std::rend(kSiteOrder); ++it) {
    if (auto listener = com::QueryTo<IObjectWithSite>(part(*it))) listener->SetSite(nullptr);
  }
}

// A skin named "Blue" in folder F is loaded from F/Blue.xml. The result of the load is passed on
// and decides whether start-up continues.
HRESULT TarkelFrameObject::LoadSkin() {
  const std::u16string folder =
      TextOf(com::QueryTo<IZORUserFolder>(part(Part::UserFolder)).Get(), &IZORUserFolder::get_SkinFolder);
  const std::u16string name =
      TextOf(com::QueryTo<IZORUserProfile>(part(Part::UserProfile)).Get(), &IZORUserProfile::get_Skin);
  auto skin = com::QueryTo<ITarkelSkin>(part(Part::SkinManager));
  if (!skin) return E_NOINTERFACE;
  const automation::Bstr path(InFolder(folder, name + u".xml"));
  return skin->Load(path.Get());
}

// The parsed placements wait in two members until ApplyPlacements, when the windows exist. Without
// a profile both texts are empty and both members stay without a value.
void TarkelFrameObject::ReadPlacements() {
  auto profile = com::QueryTo<IZORUserProfile>(part(Part::UserProfile));
  main_placement_ = ParsePlacement(TextOf(profile.Get(), &IZORUserProfile::get_MainWindowCondition));
  controler_placement_ = ParsePlacement(TextOf(profile.Get(), &IZORUserProfile::get_ControlerWindowCondition));
}

void TarkelFrameObject::CreateWindows() {
  windows_created_ = true;
  // The main map has to come first, because its window is looked up right after this call and
  // handed to the others as owner.
  Create(WindowId(kMainMapId).Get(), 0);
  // The other windows are owned by the main map window.
  const UINT owner = WindowOf(WindowKey::MainMap);
  for (std::u16string_view id : {kSubMapId, kFunctionId, kControlerId}) Create(WindowId(id).Get(), owner);
}

void TarkelFrameObject::MoveHome() {
  auto home = com::QueryTo<IZORHomeProfile>(part(Part::HomeProfile));
  // Each value falls back alone: longitude 130000000, latitude 0 and scale 50000 give 130000000,
  // 32836352 and 50000.
  auto value_or = [](LONG value, LONG fallback) { return value < 1 ? fallback : value; };
  const LONG longitude = value_or(NumberOf(home.Get(), &IZORHomeProfile::get_Longitude), kDefaultHomeLongitude);
  const LONG latitude = value_or(NumberOf(home.Get(), &IZORHomeProfile::get_Latitude), kDefaultHomeLatitude);
  const LONG scale = value_or(NumberOf(home.Get(), &IZORHomeProfile::get_RealScale), kDefaultHomeRealScale);
  SetPosition(longitude, latitude);
  SetRealScale(scale);
  AddHistory(longitude, latitude, scale, automation::Bstr(u"").Get());
}

void TarkelFrameObject::ApplyPlacements() {
  RECT work_area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
  const std::pair<WindowKey, std::optional<WINDOWPLACEMENT>&> placements[] = {
      {WindowKey::MainMap, main_placement_}, {WindowKey::Controler, controler_placement_}};
  for (auto& [key, placement] : placements) {
    const HWND window = WindowOf(key);
    // Without a readable stored placement the window stays where its
    // component put it.
    if (!placement || !window) continue;
    placement->rcNormalPosition = ClampToWorkArea(placement->rcNormalPosition, work_area);
    SetWindowPlacement(window, &*placement);
  }
}

// Needs the windows to exist still, so Quit calls it before DestroyWindows. A window that is
// missing or cannot be queried leaves its stored text as it was.
void TarkelFrameObject::SavePlacements() {
  auto profile = com::QueryTo<IZORUserProfile>(part(Part::UserProfile));
  if (!profile) return;
  using Setter = HRESULT (IZORUserProfile::*)(BSTR);
  const std::pair<WindowKey, Setter> placements[] = {
      {WindowKey::MainMap, &IZORUserProfile::put_MainWindowCondition},
      {WindowKey::Controler, &IZORUserProfile::put_ControlerWindowCondition}};
  for (const auto& [key, setter] : placements) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    const HWND window = WindowOf(key);
    if (!window || !GetWindowPlacement(window, &placement)) continue;
    const automation::Bstr text(FormatPlacement(placement));
    (profile.Get()->*setter)(text.Get());
  }
}

void TarkelFrameObject::DestroyWindows() {
  if (!std::exchange(windows_created_, false)) return;
  // The main map is last because it owns the others: the system destroys owned windows together
  // with their owner, before their own broadcast could reach them.
  for (std::u16string_view id : kDestroyOrder) Destroy(WindowId(id).Get());
}

std::vector<com::ComPtr<IUnknown>> TarkelFrameObject::TakeComponents() {
  std::vector<com::ComPtr<IUnknown>> taken;
  // The window map's references go first, so that each component's last
  // reference is the one released in its turn.
  for (size_t key = 0; key < static_cast<size_t>(WindowKey::Count); ++key) {
    com::ComPtr<IWindowHandle>& handle = window_slot(static_cast<WindowKey>(key));
    // Copied before the reset, so the component keeps this reference until the list entry is
    // released.
    taken.emplace_back(handle);
    handle.Reset();
  }
  for (Part which : kReleaseOrder) taken.push_back(std::move(part_slot(which)));
  return taken;
}

void TarkelFrameObject::TearDown() {
  DestroyWindows();
  ClearSites();
  // The list is a temporary that lives as long as the loop, and resetting entry by entry releases
  // from front to back.
  for (com::ComPtr<IUnknown>& component : TakeComponents()) component.Reset();
  CloseSplash(std::exchange(splash_, 0));
}

HRESULT TarkelFrameObject::Quit() {
  // Set before anything else, since the broadcasts below can lead back into Quit; the nested call
  // returns here.
  if (std::exchange(quitting_, true)) return S_OK;
  RequestRivurudev(VARIANT_FALSE);
  SavePlacements();
  DestroyWindows();
  PostQuitMessage(0);
  ClearSites();

  // Released in order once the message being dispatched has been handled
  // (the thread's next look at its queue), or when the queue goes.
  struct Release {
    std::vector<com::ComPtr<IUnknown>> components;
    // The explicit loop fixes the order, which the vector's own destructor does not promise.
    ~Release() {
      for (com::ComPtr<IUnknown>& component : components) component.Reset();
    }
  };
  auto release = std::make_shared<Release>();
  release->components = TakeComponents();
  // The lambda's copy keeps the list alive after Quit has returned; resetting it runs ~Release.
  if (!user::PostThreadTask(GetCurrentThreadId(), [release]() mutable { release.reset(); })) release.reset();
  return S_OK;
}

}  // namespace tarkel_frame
