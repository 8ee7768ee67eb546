// The cache object as its users get it: created by class identifier or
// programmatic identifier through the registry, events through its
// connection point, entries through memory blocks.
#include "cache_events_sink.h"

#include <FenricCacheCtrl/FenricCacheCtrl.h>
#include <automation/bstr.h>
#include <com/connection_point.h>
#include <gtest/gtest.h>
#include <registry/registry.h>
#include <zn_testing/temp_root.h>

#include <sys/stat.h>

namespace cache_object_test {
namespace {

// Reads one value below HKEY_CLASSES_ROOT as text; a null `value` reads the key's default value.
// Failures come back as marker strings, so a failed comparison shows whether opening the key or
// reading the value went wrong.
std::string RegistryText(const std::string& key_path, const char* value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  // Zero-filled, so a string stored without its terminator still ends properly if it is shorter
  // than the buffer.
  char data[256] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  const LONG status = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// Both programmatic identifiers must lead to the same class, while the class key's ProgID names
// the one ending in ".1".
TEST(CacheAccessCtrlClass, IsRegisteredAsAFreeThreadedInProcessServer) {
  for (const char16_t* progid : {u"Vlr.Geodeck.Core.FenricCacheCtrl", u"Vlr.Geodeck.Core.FenricCacheCtrl.1"}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CacheAccessCtrl);
  }
  const std::string key = "CLSID\\{D7371FB7-9BB7-4C72-93D7-A4B864F7D77C}";
  EXPECT_EQ(RegistryText(key, nullptr), "Vlr FenricCacheCtrl Class");
  EXPECT_EQ(RegistryText(key + "\\InprocServer32", "ThreadingModel"), "Free");
  EXPECT_EQ(RegistryText(key + "\\ProgID", nullptr), "Vlr.Geodeck.Core.FenricCacheCtrl.1");
  EXPECT_EQ(RegistryText(key + "\\TypeLib", nullptr), "{3BBFE08D-C737-4A19-8BCC-919A6C6DBD0A}");
}

TEST(CacheAccessCtrlClass, StoresRepliesAndFiresEventsWhenCreatedByClassIdentifier) {
  zn_testing::TempDir dir;
  {
    // The pointers live in an inner block so that they are released before the file mode is
    // checked below.
    com::ComPtr<ICacheAccessCtrl> cache;
    ASSERT_EQ(com::CreateInstance(CLSID_CacheAccessCtrl, &cache, CLSCTX_INPROC_SERVER), S_OK);
    com::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(cache.As(&container), S_OK);
    com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(ICacheAccessCtrlEvents::iid, point.ReleaseAndGetAddressOf()), S_OK);
    auto sink = com::Make<RecordingEvents>();
    DWORD cookie = 0;
    // The cookie identifies this connection and is needed again for Unadvise.
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

    ASSERT_EQ(cache->put_CacheFolder(automation::Bstr::FromUtf8(dir.path().string()).Get()), S_OK);
    const auto url = automation::Bstr(u"http://map.zendra.jp/cgi-bin/GetMask.cgi?MeshCode=523971&Scale=5");
    ASSERT_EQ(cache->Write(url.Get(), Block("HTTP/1.0 200 OK\r\n").Get(), Block("mask bytes").Get()), S_OK);
    com::ComPtr<IMemoryBlockObject> header, body;
    ASSERT_EQ(cache->Read(url.Get(), header.ReleaseAndGetAddressOf(), body.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(BytesOf(header.Get()), "HTTP/1.0 200 OK\r\n");
    EXPECT_EQ(BytesOf(body.Get()), "mask bytes");

    // 9 MB is below the 10 MB minimum, so the call fails and the connected sink records an error
    // event.
    EXPECT_EQ(cache->put_StockDiskSize(9), E_FAIL);
    // Comparing the whole log also shows that the successful write and read above recorded no
    // event.
    EXPECT_EQ(*sink->log, std::vector<std::string>{"OnError(10)"});
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // This size is refused too, but after Unadvise the sink no longer hears of it, so the log
    // stays at one entry.
    EXPECT_EQ(cache->put_CacheSize(9), E_FAIL);
    EXPECT_EQ(sink->log->size(), 1u);
  }
  // The last release closed the files, which are read-only while closed.
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "CacheProp.dat").c_str(), &st), 0);
  // The mask 0222 covers the write bits of owner, group and others, and all three must be clear.
  EXPECT_EQ(st.st_mode & 0222, 0u);
}

}  // namespace
}  // namespace cache_object_test
