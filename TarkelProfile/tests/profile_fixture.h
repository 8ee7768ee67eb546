// Profile objects created by class identifier on a private registry (a copy
// of the build tree's) and bound to files in a temporary folder.
#pragma once

#include <TarkelProfile/TarkelProfile.h>

#include <automation/bstr.h>
#include <com/activation.h>
#include <com/ptr.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Base of the profile tests: derived fixtures create their objects through Create, which binds
// each one to a path inside dir_, and check the resulting bytes through Read and Write without
// going through a profile.
class ProfileTest : public ::testing::Test {
 protected:
  template <class I>
  com::ComPtr<I> Create(const CLSID& clsid, const std::string& file_name) {
    com::ComPtr<I> profile;
    EXPECT_EQ(com::CreateInstance(clsid, &profile, CLSCTX_INPROC_SERVER), S_OK);
    // Only a created object is bound; a failed creation is recorded above and returns null, so
    // callers assert on the result first.
    if (profile) profile->put_FilePath(automation::Bstr::FromUtf8(File(file_name).string()).Get());
    return profile;
  }

  std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }

  std::string Read(const std::string& name) const { return zn_testing::ReadBytes(File(name)); }

  void Write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream closes when the statement ends, so the bytes are in the file before any
    // profile reads it.
    std::ofstream(File(name), std::ios::binary) << bytes;
  }

  unsigned Mode(const std::string& name) const {
    struct stat st {};
    stat(File(name).c_str(), &st);
    // Drops the file type bits and keeps the twelve mode bits.
    return st.st_mode & 07777;
  }

  static std::u16string Text(BSTR b) { return std::u16string(automation::BstrView(b)); }

 private:
  zn_testing::ScopedRegistryRoot registry_{true};
  zn_testing::TempDir dir_;
};
