// Activation through the registry: the test component library is registered
// into a fresh registry root, created by class and programmatic identifier,
// and unregistered again.
#include "component/counter.h"

#include <com/activation.h>
#include <com/taskmem.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A library that does not load and a name it does not export both give E_FAIL, so the S_OK checks
// in the tests cover these cases too.
HRESULT CallEntry(const char* name) {
  void* lib = dlopen(ZN_TEST_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return E_FAIL;
  auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(lib, name));
  return entry ? entry() : E_FAIL;
}

struct Activation : ::testing::Test {
  // gtest builds a new fixture for each test, so no registration carries over.
  // ReportsUnknownClassesAndMissingLibraries counts on this: it expects the test counter to be
  // unregistered when it starts.
  zn_testing::ScopedRegistryRoot root;
};

TEST_F(Activation, CreatesARegisteredLibraryClassByClassAndProgId) {
  ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);

  com::ComPtr<ICounter> counter;
  ASSERT_EQ(com::CreateInstance(CLSID_TestCounter, &counter, CLSCTX_INPROC_SERVER), S_OK);
  LONG v = 0;
  EXPECT_EQ(counter->Increment(&v), S_OK);
  EXPECT_EQ(v, 1);

  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"ZnTest.Counter.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestCounter);
  // Cleared so that the next comparison cannot pass on the value left by the first lookup.
  clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"znTEST.counter", &clsid), S_OK);  // through CurVer, any case
  EXPECT_EQ(clsid, CLSID_TestCounter);

  LPOLESTR progid = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCounter, &progid), S_OK);
  EXPECT_EQ(std::u16string(progid), u"ZnTest.Counter.1");
  // The string was allocated for the caller, who has to free it with the task allocator.
  CoTaskMemFree(progid);

  ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
  EXPECT_EQ(com::CreateInstance(CLSID_TestCounter, &counter, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(u"ZnTest.Counter", &clsid), CO_E_CLASSSTRING);
}

// Registering again replaces the class's registration in one step: creations
// running meanwhile never find the class missing.
TEST_F(Activation, ReRegisteringAClassNeverHidesItFromCreations) {
  ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  std::atomic<int> creations{0};
  std::atomic<bool> done{false};
  std::vector<HRESULT> failures;  // the creating thread's, read after it ended
  std::thread creator([&] {
    while (!done) {
      com::ComPtr<ICounter> counter;
      if (HRESULT hr = com::CreateInstance(CLSID_TestCounter, &counter, CLSCTX_INPROC_SERVER); FAILED(hr))
        failures.push_back(hr);
      ++creations;
      creations.notify_all();
    }
  });
  for (int round = 0; round < 100; ++round) {
    EXPECT_EQ(CallEntry("DllRegisterServer"), S_OK);
    // The next registration waits for another creation, so both keep overlapping.
    const int seen = creations;
    // Returns at once if the count has already moved on from seen, and otherwise sleeps until
    // notify_all. Failed creations are counted as well, and the creator keeps going until done is
    // set after the last round, so a failure does not leave this wait stuck.
    creations.wait(seen);
  }
  done = true;
  creator.join();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(failures.empty()) << failures.size() << " creations failed, the first with 0x" << std::hex
                                << static_cast<uint32_t>(failures.front());
}

TEST_F(Activation, ReportsUnknownClassesAndMissingLibraries) {
  com::ComPtr<ICounter> counter;
  EXPECT_EQ(com::CreateInstance(CLSID_TestCounter, &counter), REGDB_E_CLASSNOTREG);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &clsid), CO_E_CLASSSTRING);

  HKEY key;
  std::string path = "CLSID\\" + com::FormatGuid(CLSID_TestCounter) + "\\InprocServer32";
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char missing[] = "/nonexistent/libnothing.so";
  // REG_SZ data includes its terminating zero, and sizeof on the array counts it: 26 characters
  // and the zero make 27 bytes.
  RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing), sizeof missing);
  RegCloseKey(key);
  // The class now has a registration, so the error is no longer REGDB_E_CLASSNOTREG but the one
  // for its library.
  EXPECT_EQ(com::CreateInstance(CLSID_TestCounter, &counter), CO_E_DLLNOTFOUND);
}

// Loop.A names Loop.B as its current version and Loop.B names Loop.A. Neither has a class
// identifier, so the lookup must give up with an error instead of circling.
TEST_F(Activation, FollowsACurVerLoopNoFurtherThanABound) {
  for (const char* pair : {"Loop.A", "Loop.B"}) {
    HKEY key;
    std::string path = std::string(pair) + "\\CurVer";
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char* other = std::string(pair) == "Loop.A" ? "Loop.B" : "Loop.A";
    // Six characters of "Loop.A" or "Loop.B" and the terminating zero make 7 bytes.
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), 7);
    RegCloseKey(key);
  }
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Loop.A", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
