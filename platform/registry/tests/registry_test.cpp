/*
 * Checks the Reg* calls against the hive files: how typed values are stored, how sizes and names
 * are reported, and which errors refuse a call. Most tests build keys with the fixture's helpers,
 * act through an open handle and then look again by path through a separate one. The later tests
 * cover rights held by a handle, deletion and handles that outlive their key. The last test treats
 * HKCR as a merged view of two class trees and checks on which side a write or a deletion takes
 * effect.
 */
#include <registry/registry.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Registry : public ::testing::Test {
 protected:
  // Constructed anew with the fixture for each test and destroyed after it, so it spans all the
  // registry calls of the test body.
  zn_testing::ScopedRegistryRoot root_;

  // Returns a handle the caller must close, or null when the call fails. The check is EXPECT
  // because ASSERT returns without a value and so cannot be used in a function that returns one.
  // Missing parents along the path are created too.
  static HKEY Create(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, access, nullptr, &key, disposition), ERROR_SUCCESS) << path;
    return key;
  }

  // The length passed includes the terminating zero, as REG_SZ data does. A failed ASSERT here
  // leaves just this helper; the calling test goes on.
  static void SetText(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }

  // The value's text, or "<missing>".
  static std::string Text(HKEY parent, const char* path, const char* name) {
    HKEY key;
    if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    // Text with its zero must fit in 256 bytes; a longer value is reported as "<missing>". Long
    // texts are therefore checked with registry::ReadText.
    char buffer[256];
    DWORD size = sizeof buffer, type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buffer) : "<missing>";
  }

  // Any failure to open reads as absent, so a false result alone does not tell a missing key from
  // a refused one.
  static bool Exists(HKEY parent, const char* path) {
    HKEY key;
    if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // The list is empty both for a key without subkeys and for a key that cannot be opened. A test
  // that needs to tell them apart also calls Exists.
  static std::vector<std::string> SubKeys(HKEY parent, const char* path) {
    HKEY key;
    std::vector<std::string> names;
    if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    char name[256];
    DWORD size = sizeof name;
    // The size is both input and output: a call replaces the buffer size with the length of the
    // name. Without the reset in the loop step, a longer name after a short one would not fit and
    // the list would end early.
    for (DWORD i = 0; RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
      names.emplace_back(name);
    RegCloseKey(key);
    return names;
  }

  // Uses the caller's handle, which must therefore have the right to read. The key's default value
  // appears as an empty name.
  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    DWORD size = sizeof name;
    for (DWORD i = 0; RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name)
      names.emplace_back(name);
    return names;
  }
};

TEST_F(Registry, TypedValuesRoundTrip) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  const DWORD number = 0xDEADBEEF;
  // Stored data may differ from the data given. REG_SZ ends at its first zero and gains one if it
  // has none: "ab\0cd\0" reads back as three bytes, "abc" as four. A REG_MULTI_SZ gains the zeros
  // that end its last text and the list, so seven bytes become nine. REG_EXPAND_SZ keeps %HOME%
  // unexpanded, and REG_BINARY is left as it is, even when empty.
  struct Case {
    const char* name;
    DWORD type;
    // Bytes handed to RegSetValueEx. Entries with zeros inside give an explicit length, since a
    // std::string made from a plain literal would stop at the first zero.
    std::string set;
    // Bytes expected back, including the zeros added on storing.
    std::string read;
  } cases[] = {
      {"", REG_SZ, std::string("default\0", 8), std::string("default\0", 8)},
      {"Text", REG_SZ, "\xE5\x9C\xB0\xE5\x9B\xB3 \"quoted\" \\ \n\t",
       std::string("\xE5\x9C\xB0\xE5\x9B\xB3 \"quoted\" \\ \n\t\0", 21)},
      {"Unterminated", REG_SZ, "abc", std::string("abc\0", 4)},
      {"Cut", REG_SZ, std::string("ab\0cd\0", 6), std::string("ab\0", 3)},
      {"Empty", REG_SZ, "", std::string("\0", 1)},
      {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9), std::string("%HOME%\\x\0", 9)},
      {"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4),
       std::string(reinterpret_cast<const char*>(&number), 4)},
      {"Bytes", REG_BINARY, std::string("\0\x01\xFF\"", 4), std::string("\0\x01\xFF\"", 4)},
      {"NoBytes", REG_BINARY, "", ""},
      {"List", REG_MULTI_SZ, std::string("one\0two\0\0", 9), std::string("one\0two\0\0", 9)},
      {"ListUnterminated", REG_MULTI_SZ, std::string("one\0two", 7), std::string("one\0two\0\0", 9)},
      {"EmptyList", REG_MULTI_SZ, "", std::string("\0", 1)},
  };
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.set.data()),
                            static_cast<DWORD>(c.set.size())),
              ERROR_SUCCESS)
        << c.name;
  RegCloseKey(key);
  // Read through a fresh handle, so everything comes from the file.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0, size = 0;
    // With a null data pointer the call succeeds and reports the type and the size needed.
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.read.size());
    // The buffer is four bytes larger than needed, so the second query must lower size to the true
    // length. Were it left unchanged, the comparison would include the 'x' filler and fail.
    std::string data(size + 4, 'x');
    size = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(data.substr(0, size), c.read);
  }
  RegCloseKey(key);
}

// Three ways to be refused: a REG_DWORD that is not four bytes long, a type the registry does not
// store, and a null pointer with a nonzero size.
TEST_F(Registry, BadValuesAreRefused) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  BYTE three[3] = {1, 2, 3};
  EXPECT_EQ(RegSetValueEx(key, "Short", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key, "Qword", 0, 11, three, 3), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key, "Null", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
  // A refused write must leave no value behind. With the output pointers null, the query is a
  // plain test for existence.
  EXPECT_EQ(RegQueryValueEx(key, "Short", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, MoreDataReportsTheSizeNeeded) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  SetText(key, "Path", "/usr/lib/zendranet");
  char small[4] = {'x', 'x', 'x', 'x'};
  DWORD size = sizeof small, type = 0;
  // The path has 18 characters and its zero makes 19. The call fails but still sets the type and
  // the size.
  EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 19u);
  EXPECT_EQ(type, REG_SZ);
  char exact[19];
  // Relies on size still holding the 19 left by the failed call, which is exactly the length of
  // this buffer.
  EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
  EXPECT_STREQ(exact, "/usr/lib/zendranet");
  // A data buffer without a size is refused, because the call cannot know how much it may write.
  EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), nullptr),
            ERROR_INVALID_PARAMETER);

  // "Path" needs five bytes with its zero, so a buffer of four is one short.
  char name[4];
  DWORD name_size = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  name_size = 5;
  char name5[5];
  // The name now fits and the data does not. The call reports the 19 bytes needed for the data,
  // whatever the two offered here.
  DWORD data_size = 2;
  EXPECT_EQ(RegEnumValue(key, 0, name5, &name_size, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &data_size),
            ERROR_MORE_DATA);
  EXPECT_EQ(data_size, 19u);
  RegCloseKey(key);
}

TEST_F(Registry, ReadTextAndReadDwordReadTheirTypesOnly) {
  HKEY key = Create(HKEY_CURRENT_USER, "Texts");
  // Far longer than the fixture's own 256-byte buffer, so ReadText has to return texts of a length
  // the caller does not know.
  const std::string long_text(1000, 'x');
  SetText(key, "empty", "");
  SetText(key, "long", long_text);
  DWORD number = 5;
  ASSERT_EQ(RegSetValueEx(key, "number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  // An empty text is a result of its own, distinct from the nullopt given for a missing key, a
  // missing value or a value of another type.
  EXPECT_EQ(registry::ReadText(HKEY_CURRENT_USER, "Texts", "empty"), "");
  EXPECT_EQ(registry::ReadText(HKEY_CURRENT_USER, "Texts", "long"), long_text);
  EXPECT_EQ(registry::ReadText(HKEY_CURRENT_USER, "Texts", "number"), std::nullopt);
  EXPECT_EQ(registry::ReadText(HKEY_CURRENT_USER, "Texts", "missing"), std::nullopt);
  EXPECT_EQ(registry::ReadText(HKEY_CURRENT_USER, "NoKey"), std::nullopt);
  EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, "Texts", "number"), 5u);
  EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, "Texts", "long"), std::nullopt);
  EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, "NoKey", "number"), std::nullopt);
}

TEST_F(Registry, NamesAreCaseInsensitiveAndCasePreserving) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Velmora Corporation", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetText(key, "InstallPath", "a");
  // Writing under another spelling replaces the data but keeps the first spelling, which is why
  // the listing below shows InstallPath and the text read is "b".
  SetText(key, "INSTALLPATH", "b");  // the same value
  RegCloseKey(key);
  key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\velmora corporation", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"InstallPath"});
  RegCloseKey(key);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "software\\VELMORA CORPORATION", "installpath"), "b");
  // The second Create used lower case and opened the existing key, so the spelling from its
  // creation remains.
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, "software"), std::vector<std::string>{"Velmora Corporation"});
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Velmora Corporation"));  // hives are separate
}

TEST_F(Registry, EnumerationIsSortedCaseInsensitively) {
  HKEY key = Create(HKEY_CURRENT_USER, "Order");
  // The names are added out of order, and each is used for both a subkey and a value, so one
  // expected list serves both enumerations.
  for (const char* name : {"beta", "Alpha", "_under", "Zeta", "gamma", "\xE5\x9C\xB0", "10", "9"}) {
    RegCloseKey(Create(key, name));
    SetText(key, name, "x");
  }
  // Upper-case folding puts "_" after the letters, as the platform orders it.
  std::vector<std::string> expected{"10", "9", "Alpha", "beta", "gamma", "Zeta", "_under", "\xE5\x9C\xB0"};
  // Names compare as text, so "10" comes before "9". Folded to upper case, "Zeta" starts with a
  // code below that of "_"; folded to lower case it would sort after it. The non-ASCII name starts
  // with byte E5 and comes last.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, "Order"), expected);
  EXPECT_EQ(ValueNames(key), expected);
  char name[32];
  DWORD size = sizeof name;
  // Indexes run from 0 to 7, so 8 is the first one past the end.
  EXPECT_EQ(RegEnumKeyEx(key, 8, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValue(key, 8, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  DWORD sub_keys = 0, max_key = 0, values = 0, max_name = 0, max_value = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &sub_keys, &max_key, nullptr, &values, &max_name,
                            &max_value, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 8u);
  EXPECT_EQ(values, 8u);
  // The longest name is "_under", six characters counted without the zero. The largest value below
  // is 2 because data sizes do count it: "x" and its zero.
  EXPECT_EQ(max_key, 6u);
  EXPECT_EQ(max_name, 6u);
  EXPECT_EQ(max_value, 2u);
  RegCloseKey(key);
}

// Rights are fixed when a handle is opened and checked on its later calls. The same key is opened
// once for reading and once for writing, and each handle is refused what it did not ask for.
TEST_F(Registry, AccessRightsOfTheHandleAreEnforced) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Test\\Child"));
  HKEY read_only;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &read_only), ERROR_SUCCESS);
  BYTE data[4] = {};
  HKEY sub = nullptr;
  EXPECT_EQ(RegSetValueEx(read_only, "x", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
  // No value "x" exists, yet the answer is ERROR_ACCESS_DENIED and not ERROR_FILE_NOT_FOUND: the
  // right is checked before the value is looked up.
  EXPECT_EQ(RegDeleteValue(read_only, "x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyEx(read_only, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(read_only, "Child"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(read_only, nullptr), ERROR_ACCESS_DENIED);
  // Opening an existing key needs no right on the parent.
  EXPECT_EQ(RegCreateKeyEx(read_only, "Child", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(read_only);

  HKEY write_only;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_WRITE, &write_only), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(write_only, "x", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
  // The value was stored by the line above, so the refusal comes from the missing read right
  // alone.
  EXPECT_EQ(RegQueryValueEx(write_only, "x", nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  char name[16];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(write_only, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(write_only);
}

TEST_F(Registry, DeleteRules) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "A\\B\\C"));
  HKEY a = Create(HKEY_CURRENT_USER, "A");
  SetText(a, "v", "1");
  EXPECT_EQ(RegDeleteKey(a, "B"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKey(a, "Missing"), ERROR_FILE_NOT_FOUND);
  // An empty path would name the key behind the handle itself, which RegDeleteKey does not accept.
  EXPECT_EQ(RegDeleteKey(a, ""), ERROR_INVALID_PARAMETER);
  // The path may have several components and any letter case. With C gone, B has no subkeys left
  // and can be deleted next.
  EXPECT_EQ(RegDeleteKey(a, "b\\c"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(a, "B"), ERROR_SUCCESS);
  EXPECT_TRUE(SubKeys(HKEY_CURRENT_USER, "A").empty());
  EXPECT_EQ(RegDeleteValue(a, "v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(a, "v"), ERROR_FILE_NOT_FOUND);

  RegCloseKey(Create(a, "X\\Y\\Z"));
  SetText(a, "w", "2");
  // Unlike RegDeleteKey, this removes X together with Y and Z below it. The repeated call then
  // finds nothing.
  EXPECT_EQ(RegDeleteTree(a, "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(a, "x"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(Create(a, "X\\Y"));
  EXPECT_EQ(RegDeleteTree(a, nullptr), ERROR_SUCCESS);  // empties the key, which stays
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "A"));
  EXPECT_TRUE(SubKeys(HKEY_CURRENT_USER, "A").empty());
  EXPECT_TRUE(ValueNames(a).empty());

  // A handle to a key deleted through another handle answers ERROR_KEY_DELETED.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A"), ERROR_SUCCESS);
  // The handle itself is still valid, so the error is neither ERROR_INVALID_HANDLE nor the
  // ERROR_FILE_NOT_FOUND of a missing value.
  EXPECT_EQ(RegQueryValueEx(a, "w", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  BYTE data[4] = {};
  EXPECT_EQ(RegSetValueEx(a, "w", 0, REG_DWORD, data, 4), ERROR_KEY_DELETED);
  RegCloseKey(a);
}

TEST_F(Registry, HandlesAndPaths) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Win32 limits a key name to 255 characters, so this one is one too long.
  const std::string too_long(256, 'n');
  // A backslash at the start, at the end or doubled gives an empty component, which is refused
  // like the overlong name.
  for (const char* bad : {"\\Lead", "Trail\\", "a\\\\b", too_long.c_str()}) {
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
  }
  key = Create(HKEY_CURRENT_USER, "Open");
  HKEY same;
  ASSERT_EQ(RegOpenKeyEx(key, "", 0, KEY_READ, &same), ERROR_SUCCESS);  // the key itself
  // Opening the same key again gives a second handle with its own lifetime; closing it leaves the
  // first one open.
  EXPECT_NE(same, key);
  EXPECT_EQ(RegCloseKey(same), ERROR_SUCCESS);
  // Nothing is opened between the two closes, so the closed handle's value cannot have been given
  // out again.
  EXPECT_EQ(RegCloseKey(same), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueEx(same, "", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);  // predefined keys stay open
  EXPECT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, "V", 0, nullptr, 1 /* volatile */, KEY_ALL_ACCESS, nullptr, &same, nullptr),
      ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

// HKCR is HKCU\Software\Classes over HKLM\Software\Classes.
TEST_F(Registry, ClassesRootMergesPerUserOverMachine) {
  // The machine and per-user trees hold the same key in different letter case, with one subkey of
  // the same name and one of their own each. Each way of merging therefore has a case below.
  HKEY machine = Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.llx");
  SetText(machine, "", "llxFile");
  SetText(machine, "Machine", "m");
  RegCloseKey(Create(machine, "MachineOnly"));
  RegCloseKey(Create(machine, "Shared"));
  HKEY user = Create(HKEY_CURRENT_USER, "Software\\Classes\\.LLX");
  SetText(user, "", "userFile");
  RegCloseKey(Create(user, "UserOnly"));
  RegCloseKey(Create(user, "shared"));

  // Reads: the per-user value wins; values and subkeys are merged.
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".llx", ""), "userFile");
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".llx", "Machine"), "m");
  // The subkey present on both sides is listed once, in its per-user spelling "shared", and takes
  // its place in the order that ignores case.
  EXPECT_EQ(SubKeys(HKEY_CLASSES_ROOT, ".llx"), (std::vector<std::string>{"MachineOnly", "shared", "UserOnly"}));
  HKEY merged;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".llx", 0, KEY_ALL_ACCESS, &merged), ERROR_SUCCESS);
  // The default value exists on both sides but is listed once, as the empty name, which sorts
  // first.
  EXPECT_EQ(ValueNames(merged), (std::vector<std::string>{"", "Machine"}));

  // Writes to a key that exists per-user go per-user.
  SetText(merged, "New", "n");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Classes\\.llx", "New"), "n");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Classes\\.llx", "New"), "<missing>");
  // A new key goes where its nearest existing ancestor is per-user...
  RegCloseKey(Create(merged, "UserOnly\\Deep"));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software\\Classes\\.llx\\UserOnly\\Deep"));
  // ...and to the machine otherwise.
  RegCloseKey(Create(merged, "MachineOnly\\Deep"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Classes\\.llx\\MachineOnly\\Deep"));
  // HKCU\Software\Classes already exists here because of .LLX, but the classes root itself does
  // not count as a per-user ancestor. CLSID exists on neither side, so the new key goes to the
  // machine.
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "CLSID\\{X}"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{X}"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Classes\\CLSID"));

  // Deleting through HKCR removes the key from both.
  EXPECT_EQ(RegDeleteValue(merged, ""), ERROR_SUCCESS);
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".llx", ""), "<missing>");
  EXPECT_EQ(RegDeleteKey(merged, "Shared"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Classes\\.llx\\Shared"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Classes\\.llx\\Shared"));
  RegCloseKey(merged);
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, ".llx"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, ".llx"));
  // The deletion stops at the named key: its parent, the per-user classes root, remains.
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software\\Classes"));
  // The keys behind these two handles are gone by now, but the handles still have to be closed.
  RegCloseKey(machine);
  RegCloseKey(user);
}

}  // namespace
