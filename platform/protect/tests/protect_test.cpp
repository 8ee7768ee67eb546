// Sealing and opening values with the user's key, and the key file's guards.
#include <kernel/error.h>
#include <kernel/local_memory.h>
#include <protect/protect.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Borrows the string's bytes, so the string must outlive the blob. The const_cast is only there
// because pbData is not const; the blob is used for input alone.
DATA_BLOB BlobOf(const std::string& bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the bytes of a blob the calls handed out, freeing it.
std::string Take(DATA_BLOB* blob) {
  // The explicit length keeps zero bytes inside the value.
  std::string bytes(reinterpret_cast<const char*>(blob->pbData), blob->cbData);
  LocalFree(blob->pbData);
  return bytes;
}

// On failure the last error stays set for the caller to read. Without entropy a null pointer is
// passed, not an empty blob.
std::optional<std::string> Seal(const std::string& plain, const std::string* entropy = nullptr) {
  DATA_BLOB in = BlobOf(plain);
  DATA_BLOB extra = entropy ? BlobOf(*entropy) : DATA_BLOB{};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, u"", entropy ? &extra : nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return Take(&out);
}

// The opened value, or the last error as "error <n>".
std::string Open(const std::string& sealed, const std::string* entropy = nullptr) {
  // Returning errors as text lets one EXPECT_EQ compare either outcome and print it.
  DATA_BLOB in = BlobOf(sealed);
  DATA_BLOB extra = entropy ? BlobOf(*entropy) : DATA_BLOB{};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, entropy ? &extra : nullptr, nullptr, nullptr, 0, &out))
    return "error " + std::to_string(GetLastError());
  return Take(&out);
}

const std::string kDenied = "error " + std::to_string(ERROR_ACCESS_DENIED);
const std::string kInvalid = "error " + std::to_string(ERROR_INVALID_DATA);

// Points the process-wide key folder into a temporary directory for one test. The destructor body
// clears the setting before root_ is destroyed, so no later code is left with a path into it.
class ProtectTest : public ::testing::Test {
 protected:
  ProtectTest() { protect::SetKeyFolder(folder_.string()); }
  ~ProtectTest() override { protect::SetKeyFolder(""); }

  mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link would show its own mode, not its target's.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  // The order of these members matters: folder_ is built from root_ and key_file_ from folder_,
  // and all three are ready when the constructor body runs.
  zn_testing::TempDir root_;
  fs::path folder_ = root_.path() / "config" / "protect";
  fs::path key_file_ = folder_ / protect::kKeyFileName;
};

TEST_F(ProtectTest, RoundTripsAnyBytesAndNeverHoldsThemInTheClear) {
  const std::string long_text(5000, 'k');
  // An empty value, a short one, one with a zero byte in the middle (hence the explicit length 6),
  // and a long one.
  for (const std::string& plain :
       {std::string(), std::string("Tk3xQ9"), std::string("\x83\x4c\x81\x5b\0\xff", 6), long_text}) {
    SCOPED_TRACE(plain.size());
    const std::optional<std::string> sealed = Seal(plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(Open(*sealed), plain);
    if (!plain.empty()) {
      EXPECT_EQ(sealed->find(plain), std::string::npos);
    }
    EXPECT_NE(Seal(plain), sealed) << "each seal has a fresh nonce";
  }
  const std::string entropy = "salt";
  const std::optional<std::string> salted = Seal("Tk3xQ9", &entropy);
  ASSERT_TRUE(salted);
  EXPECT_EQ(Open(*salted, &entropy), "Tk3xQ9");
  const std::string other = "pepper";
  EXPECT_EQ(Open(*salted, &other), kInvalid);
  // Leaving the entropy out fails just as a wrong one does.
  EXPECT_EQ(Open(*salted), kInvalid);
}

TEST_F(ProtectTest, AnyChangeOrCutIsRefused) {
  const std::optional<std::string> sealed = Seal("Tk3xQ9");
  ASSERT_TRUE(sealed);
  // The 38 bytes are 4 of magic, 12 of nonce, 16 of tag and 6 of cipher text. A flipped bit in the
  // first 4 fails the magic comparison; in the others it fails the tag check.
  for (size_t i = 0; i < sealed->size(); ++i) {
    std::string changed = *sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_EQ(Open(changed), kInvalid) << "byte " << i;
  }
  // Lengths 0 to 31 are too short for the header; 32 to 37 pass that test but fail authentication.
  for (size_t size = 0; size < sealed->size(); ++size) EXPECT_EQ(Open(sealed->substr(0, size)), kInvalid) << size;
  EXPECT_EQ(Open(*sealed + "x"), kInvalid);
}

TEST_F(ProtectTest, AnotherKeyCannotOpenAValue) {
  const std::optional<std::string> sealed = Seal("Tk3xQ9");
  ASSERT_TRUE(sealed);
  // With the key gone, opening must report it missing and not put a new one in its place.
  fs::remove(key_file_);
  EXPECT_EQ(Open(*sealed), "error " + std::to_string(ERROR_CANTREAD)) << "opening makes no key";
  EXPECT_FALSE(fs::exists(key_file_));
  ASSERT_TRUE(Seal("other"));  // makes a new key
  // The new key is well formed, so the refusal now comes from the tag and the error changes from
  // ERROR_CANTREAD.
  EXPECT_EQ(Open(*sealed), kInvalid);
}

TEST_F(ProtectTest, KeyIsMadePrivateWhateverTheUmask) {
  // With a umask of 0 nothing is masked off, so the modes checked below are those the code itself
  // asks for. The umask belongs to the whole process and is restored before the first assertion
  // can leave the test.
  const mode_t previous = ::umask(0);
  const std::optional<std::string> sealed = Seal("Tk3xQ9");
  ::umask(previous);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(ModeOf(folder_), 0700);
  EXPECT_EQ(ModeOf(key_file_), 0600);
  // 4 bytes of magic and 32 of key.
  EXPECT_EQ(fs::file_size(key_file_), 36u);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) files += entry.exists() ? 1 : 0;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// Each setup leaves the key where another user could read or replace it; the
// key is then neither used nor replaced.
TEST_F(ProtectTest, KeyOthersCouldReachIsRefused) {
  struct Case {
    const char* name;
    // Set for the cases that use chown to give a file away, which an ordinary user may not do;
    // they are passed over unless the test runs as root.
    bool needs_root;
    std::function<void(const fs::path& folder, const fs::path& key)> spoil;
  };
  const Case cases[] = {
      {"key readable by the group", false, [](auto&, auto& key) { fs::permissions(key, fs::perms(0640)); }},
      {"key writable by others", false, [](auto&, auto& key) { fs::permissions(key, fs::perms(0602)); }},
      {"folder open to others", false, [](auto& folder, auto&) { fs::permissions(folder, fs::perms(0755)); }},
      {"key is a link", false,
       [](auto& folder, auto& key) {
         // The key moves with its contents and mode intact, so the link is the only thing left to
         // refuse.
         fs::rename(key, folder / "elsewhere");
         fs::create_symlink(folder / "elsewhere", key);
       }},
      {"folder is a link", false,
       [](auto& folder, auto&) {
         // The real folder keeps its mode 0700; again only the link is wrong. It stays inside
         // "config", so the next case's clean-up removes it too.
         fs::rename(folder, folder.string() + "-real");
         fs::create_directory_symlink(folder.string() + "-real", folder);
       }},
      {"key of another user", true, [](auto&, auto& key) { ASSERT_EQ(::chown(key.c_str(), 65534, 65534), 0); }},
      {"folder of another user", true,
       [](auto& folder, auto&) { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    // Drops the links, modes and owners of the case before, so that Seal starts with a fresh
    // folder and key.
    fs::remove_all(root_.path() / "config");
    const std::optional<std::string> sealed = Seal("Tk3xQ9");
    ASSERT_TRUE(sealed);
    const std::string key_before = zn_testing::ReadBytes(key_file_);
    c.spoil(folder_, key_file_);
    // Opening and sealing are both tried, because only sealing may create a key and so could be
    // tempted to replace the spoilt one.
    EXPECT_EQ(Open(*sealed), kDenied);
    EXPECT_FALSE(Seal("Tk3xQ9"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The key's bytes must survive both refused calls.
    EXPECT_EQ(zn_testing::ReadBytes(key_file_), key_before);
  }
}

TEST_F(ProtectTest, AnotherUserCannotOpenAValue) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  // Sealed before the fork, so the child holds a valid value and lacks only access to the key.
  const std::optional<std::string> sealed = Seal("Tk3xQ9");
  ASSERT_TRUE(sealed);
  // Only the key folder's own mode keeps the other user out.
  fs::permissions(root_.path(), fs::perms(0755));
  // The folders above are opened for passage, otherwise they could block the other user and hide a
  // fault in the key folder's mode.
  fs::permissions(root_.path() / "config", fs::perms(0755));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on both paths, so it does not run the fixture's destructors or
  // go on with the parent's tests.
  if (child == 0) {
    // The group goes first: once the user ID has been given up, the process may no longer change
    // its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const bool readable = ::access(key_file_.c_str(), R_OK) == 0;
    ::_exit(readable || Open(*sealed) != kDenied ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  // 0 means the key was unreadable and opening was denied, 1 that either check failed, and 2 that
  // the child could not change user.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
