// The location worker over the real vector map object, the real loader
// program in another process and the map service stand-in on loopback: the
// land name and the scale mask of a real place arrive, and the owner hears
// of them on this thread's loop.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <gdi/resource.h>
#include <location/location_info_worker.h>
#include <user/queue.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <string>

#include "loader_program.h"
#include "loader_session.h"
#include "servers.h"
#include "vector_access_ctrl.h"

namespace location {
namespace {

using automation::Bstr;

// Counts the notifications; the test's wait loop reads the count on the thread that runs the
// message loop.
class RecordingOwner : public ILocationInfoOwner {
 public:
  void OnLocationInfoChanged() override { ++calls; }
  int calls = 0;
};

// Members are built in declaration order: the server must be running before port_ reads its first
// line, and the session, declared last, is destroyed before the server and the cache folder.
class LocationServiceTest : public loader_testing::LoaderProgramTest {
 protected:
  void SetUp() override {
    LoaderProgramTest::SetUp();
    ASSERT_EQ(session_.Open(port_, cache_.path().string()), S_OK);
    ASSERT_EQ(session_.loader->put_NetworkConnect(VARIANT_TRUE), S_OK);
  }

  zn_testing::TempDir cache_;
  inet_testing::ChildProcess server_{{ZN_PYTHON, MAP_SERVICE, "--port", "0"}, true};
  // Port 0 leaves the choice of port to the system; the number is parsed from the sixth character
  // of the server's first line, and std::stoi throws if none is there.
  uint16_t port_ = static_cast<uint16_t>(std::stoi(server_.first_line().substr(5)));
  loader_testing::LoaderSession session_;
};

TEST_F(LocationServiceTest, TheLandNameAndScaleMaskOfTokyoStationArrive) {
  auto vector = com::Make<fenric_vector::VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
  ASSERT_EQ(vector->SetSite(session_.requests.Get()), S_OK);
  // These addresses carry no port; port_ went to the session in SetUp.
  vector->put_ScaleURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetScaleMask.cgi?").Get());
  vector->put_DivisionURL(Bstr(u"http://127.0.0.1/cgi-bin/zendra/GetLandName.cgi?").Get());
  const double longitude = 139.7671, latitude = 35.6812;
  // Degrees times 921600, fraction cut off: 139.7671 gives 128809359 and 35.6812 gives 32883793.
  const auto x = static_cast<LONG>(longitude * 921600), y = static_cast<LONG>(latitude * 921600);
  // The script gets the same place in degrees, and its output is read as hexadecimal.
  const DWORD expected_mask =
      static_cast<DWORD>(std::stoul(zn_testing::RunCommand(std::string(ZN_PYTHON) + " " + SCALE_MASK_SCRIPT + " " +
                                                           std::to_string(longitude) + " " + std::to_string(latitude)),
                                    nullptr, 16));

  auto worker = com::Make<LocationInfoWorker>();
  RecordingOwner owner;
  worker->SetOwner(&owner);
  ASSERT_EQ(worker->Init(vector->GetUnknown()), S_OK);
  worker->QueueRequest(x, y);
  Bstr name;
  // GetLandName also succeeds with an empty text before the answer is in, so the length is checked
  // too.
  user::RunModalLoop([&] {
    return owner.calls > 0 && SUCCEEDED(worker->GetLandName(x, y, name.ReleaseAndGetAddressOf())) && name.Length();
  });
  const std::string text = name.ToUtf8();
  EXPECT_TRUE(text == "東京都千代田区" || text == "東京都中央区") << text;
  DWORD mask = 0;
  EXPECT_EQ(worker->GetScaleMask(x, y, &mask), S_OK);
  EXPECT_EQ(mask, expected_mask);
  // Stops the worker while the owner and the vector object's site still exist.
  EXPECT_EQ(worker->Init(nullptr), S_OK);
  vector->SetSite(nullptr);
}

}  // namespace
}  // namespace location
