// The frame over the components already built (profiles, folders, history,
// favorites, skin manager, message box), found through the registry, with
// only the windows, the print object and the login faked: a fresh user's
// start-up takes the installed home position and the placements land in the
// settings file, both read by Python's XML parser.
#include "fake_components.h"

#include <TarkelFrame/TarkelFrame.h>

#include <com/activation.h>
#include <registry/registry.h>
#include <shell/folders.h>
#include <user/geometry.h>
#include <user/queue.h>
#include <user/window.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using tarkel_frame_test::FakeComponents;
using tarkel_frame_test::Only;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

void SetText(HKEY root, const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

TEST(FrameInstalledTest, AFreshUserStartsAndTheirPlacementsAreSaved) {
  zn_testing::ScopedRegistryRoot registry(/*copy_build_registry=*/true);
  zn_testing::TempDir documents;
  SetText(HKEY_CURRENT_USER, shell::kShellFoldersKey, "Personal", documents.path().string());
  FakeComponents fakes({"Controler", "MainMap", "SubMap", "Function", "Print", "Rivurudev"});

  com::ComPtr<IApplicationCommand> frame;
  ASSERT_EQ(com::CreateInstance(CLSID_TarkelFrameObject, &frame), S_OK);
  EXPECT_THAT(Only({"message "}), IsEmpty());
  // The installed home position, read by Python from the defaults; no stored
  // credentials.
  const std::string home = zn_testing::RunCommand(
      "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
      "print(', '.join(r.findtext(n) for n in ('Longitude', 'Latitude', 'RealScale')), end='')\" '" +
      std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/Defaults/Settings/ZDcommon.xml'");
  const std::string position = home.substr(0, home.rfind(','));
  const std::string scale = home.substr(home.rfind(',') + 2);
  EXPECT_THAT(Only({"Rivurudev ChangedPosition", "Rivurudev ChangedRealScale", "Rivurudev OnAddHistory",
                    "Rivurudev OnRequest", "Rivurudev OnCompleted"}),
              ElementsAre("Rivurudev ChangedPosition(" + position + ")", "Rivurudev ChangedRealScale(" + scale + ")",
                          "Rivurudev OnAddHistory(" + home + ", \"\")", "Rivurudev OnCompletedRivurudev(0)"));
  EXPECT_EQ(frame->Quit(), S_OK);
  MSG message;
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
  }
  frame.Reset();

  fs::path settings;
  for (const auto& entry : fs::recursive_directory_iterator(documents.path()))
    if (entry.path().filename() == "ZenNet.xml") settings = entry.path();
  ASSERT_FALSE(settings.empty());
  const std::string read = zn_testing::RunCommand(
      "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
      "print(r.findtext('General/MainWindow')); print(r.findtext('General/ControlerWindow'))\" '" +
      settings.string() + "'");
  EXPECT_EQ(read, "1,0,-1,-1,10,10,310,210\n1,0,-1,-1,10,10,310,210\n");
}

// The frame creates the real controller by its class identifier; it comes
// up shown at its first position, sized by the installed skin.
TEST(FrameInstalledTest, TheControllerComesUpShownOnTheInstalledSkin) {
  zn_testing::ScopedRegistryRoot registry(/*copy_build_registry=*/true);
  zn_testing::TempDir documents;
  SetText(HKEY_CURRENT_USER, shell::kShellFoldersKey, "Personal", documents.path().string());
  FakeComponents fakes({"MainMap", "SubMap", "Function", "Print", "Rivurudev"});

  com::ComPtr<IApplicationCommand> frame;
  ASSERT_EQ(com::CreateInstance(CLSID_TarkelFrameObject, &frame), S_OK);
  EXPECT_THAT(Only({"message "}), IsEmpty());
  com::ComPtr<IUnknown> controler;
  ASSERT_EQ(frame->get_TarkelControler(controler.GetAddressOf()), S_OK);
  com::ComPtr<IWindowHandle> handle = com::QueryTo<IWindowHandle>(controler.Get());
  ASSERT_TRUE(handle);
  LONG window = 0;
  ASSERT_EQ(handle->GetWindowHandle(&window), S_OK);
  const HWND dialog = static_cast<HWND>(window);
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowVisible(dialog));
  RECT rect{};
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(rect.right - rect.left, 152);
  EXPECT_EQ(rect.bottom - rect.top, 402);

  controler.Reset();
  handle.Reset();
  EXPECT_EQ(frame->Quit(), S_OK);
  EXPECT_FALSE(IsWindow(dialog));
  MSG message;
  while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
