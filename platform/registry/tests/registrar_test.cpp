/*
 * Runs registration scripts through registry::RunRegistrationScript and checks what they leave
 * behind with the ordinary Reg* calls. The last argument picks the direction: true applies the
 * script, false undoes it, and several tests run the same script both ways in that order. The
 * fixture's helpers open a key by path, read it and close it again, so a check made after a script
 * does not depend on a handle opened before it. Text that does not parse is expected to give
 * DISP_E_EXCEPTION, while a failure met during applying carries its Win32 code as an HRESULT.
 */
#include <registry/registrar.h>
#include <registry/registry.h>

#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

class Registrar : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so this member is constructed before the
  // test body and destroyed after it. No test names it; its lifetime is what counts.
  zn_testing::ScopedRegistryRoot root_;

  // A key that cannot be opened for any reason counts as absent, not just one that gives
  // ERROR_FILE_NOT_FOUND.
  static bool Exists(HKEY parent, const char* path) {
    HKEY key;
    if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // The value as "<type>:<data>" (texts without their zero), or "<missing>".
  static std::string Value(HKEY parent, const char* path, const char* name) {
    HKEY key;
    if (RegOpenKeyEx(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    // A value of more than 512 bytes does not fit, so the query fails and the result is
    // "<missing>".
    BYTE data[512];
    DWORD size = sizeof data, type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "<missing>";
    if (type == REG_SZ) return "s:" + std::string(reinterpret_cast<char*>(data));
    if (type == REG_DWORD) return "d:" + std::to_string(*reinterpret_cast<DWORD*>(data));
    std::string hex = "b:";
    // The high half of the byte comes first, so 0xFF becomes "ff" and 0x00 becomes "00". Types
    // other than REG_SZ and REG_DWORD also end up here.
    for (DWORD i = 0; i < size; ++i) hex += "0123456789abcdef"[data[i] >> 4], hex += "0123456789abcdef"[data[i] & 15];
    return hex;
  }
};

// "= s" after a key name sets the key's default value, while "val" sets a named one. CLSID is
// marked NoRemove because other classes keep their keys under it. Names may be quoted or bare:
// 'Programmable' is a key without a value.
constexpr std::string_view kClassScript = R"(
HKCR
{
	Vlr.Test.Object.1 = s 'Vlr Test Object'
	{
		CLSID = s '{11111111-2222-3333-4444-555555555555}'
	}
	NoRemove CLSID
	{
		ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Vlr Test Object'
		{
			ProgID = s 'Vlr.Test.Object.1'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'Programmable'
			'TypeLib' = s '{FD40A103-C974-4352-87E5-C1F35EA7A299}'
		}
	}
}
)";

TEST_F(Registrar, RegistersAndUnregistersAClass) {
  // The path holds a space and single quotes, the character that delimits script texts, so it must
  // reach the value unchanged by the quoting rules.
  Variables variables{{"MODULE", "/opt/zen net/lib'Test'.so"}};
  ASSERT_EQ(registry::RunRegistrationScript(kClassScript, variables, true), S_OK);
  const char* clsid = "CLSID\\{11111111-2222-3333-4444-555555555555}";
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, clsid, ""), "s:Vlr Test Object");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, (std::string(clsid) + "\\InprocServer32").c_str(), ""),
            "s:/opt/zen net/lib'Test'.so");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, (std::string(clsid) + "\\InprocServer32").c_str(), "ThreadingModel"),
            "s:Apartment");
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, (std::string(clsid) + "\\Programmable").c_str()));
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "Vlr.Test.Object.1\\CLSID", ""), "s:{11111111-2222-3333-4444-555555555555}");
  // The script wrote through HKCR. With no per-user classes present, the new key lands in the
  // machine hive.
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Classes\\Vlr.Test.Object.1"));

  // Another class under the NoRemove key survives unregistration.
  HKEY other;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{Other}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(other);
  ASSERT_EQ(registry::RunRegistrationScript(kClassScript, variables, false), S_OK);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, clsid));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Vlr.Test.Object.1"));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "CLSID\\{Other}"));
  // Unregistering again finds nothing to remove and still succeeds.
  EXPECT_EQ(registry::RunRegistrationScript(kClassScript, variables, false), S_OK);
}

// Two existing trees each hold a Stale subkey before the script runs. The script marks llxFile
// with ForceRemove and leaves Kept plain, so the fate of Stale shows the difference between
// replacing and merging.
TEST_F(Registrar, ForceRemoveReplacesTheWholeTree) {
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CLASSES_ROOT, "llxFile\\Stale\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "Kept\\Stale", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // After C++ unescaping the quoted name is shell\open\command, a path that makes three nested
  // keys from one entry. In the data "%%" stands for one percent sign, so "%%1" is stored as "%1"
  // and is not looked up as a variable.
  const char* script =
      "HKCR { ForceRemove llxFile = s 'map' { DefaultIcon = s '%MODULE%,1' 'shell\\open\\command' = s '%MODULE% "
      "\"%%1\"' }\n"
      "       Kept { New = s 'n' } }";
  Variables variables{{"MODULE", "/bin/zn"}};
  ASSERT_EQ(registry::RunRegistrationScript(script, variables, true), S_OK);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "llxFile\\Stale"));
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "llxFile\\DefaultIcon", ""), "s:/bin/zn,1");
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, "llxFile\\shell\\open\\command", ""), "s:/bin/zn \"%1\"");
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Kept\\Stale"));  // a plain key is merged into
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Kept\\New"));
}

TEST_F(Registrar, NoRemoveKeepsTheKeyButRemovesWhatItLists) {
  // Numbers may be hexadecimal or decimal: '0x10' is stored as 16 and '80' as 80. The binary text
  // '00FF' becomes the two bytes 00 and FF. Settings has no NoRemove, so unregistering removes it
  // whole.
  const char* script =
      "HKLM { NoRemove Software { NoRemove Velmora { val Version = d '0x10' val Flags = b '00FF' "
      "Settings { val Port = d '80' } } } }";
  ASSERT_EQ(registry::RunRegistrationScript(script, {}, true), S_OK);
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Velmora", "Version"), "d:16");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Velmora", "Flags"), "b:00ff");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Velmora\\Settings", "Port"), "d:80");
  HKEY velmora;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Velmora", 0, KEY_ALL_ACCESS, &velmora), ERROR_SUCCESS);
  // This value is not in the script, so unregistering must leave it while it removes Version and
  // Flags from the same key.
  DWORD kept = 7;
  RegSetValueEx(velmora, "Unlisted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kept), 4);
  RegCloseKey(velmora);

  ASSERT_EQ(registry::RunRegistrationScript(script, {}, false), S_OK);
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "Software\\Velmora"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Velmora\\Settings"));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Velmora", "Version"), "<missing>");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, "Software\\Velmora", "Unlisted"), "d:7");
}

TEST_F(Registrar, DeleteRemovesOnRegistrationOnly) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Old\\Tree", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const char* script = "HKCU { Delete Old NoRemove Delete { } }";  // the second key is named "Delete"
  ASSERT_EQ(registry::RunRegistrationScript(script, {}, true), S_OK);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Old"));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Delete"));
  // Old is already gone by now, so this run checks that the script still succeeds and that
  // NoRemove keeps the key named Delete.
  ASSERT_EQ(registry::RunRegistrationScript(script, {}, false), S_OK);
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Delete"));
}

// The whole text must parse before anything is written. The first script shows it: its block "HKCR
// { Good }" is complete, yet Good must not exist after the error in the second block.
// Unregistering parses the same text and fails alike.
TEST_F(Registrar, MalformedScriptsFailAndChangeNothing) {
  // The number 4294967296 is 2^32, one more than a DWORD holds. In the entry with backslashes the
  // script itself sees a\\b, whose middle component is empty.
  const char* scripts[] = {
      "HKCR { Good }  HKCR {",             // unclosed
      "HKCR { Good } }",                   // stray brace
      "HKU { Good }",                      // unknown root
      "HKCR { Good = s }",                 // value without data
      "HKCR { Good = s 'open }",           // unterminated quote
      "HKCR { Good = x 'text' }",          // unknown type
      "HKCR { Good = d '12a' }",           // bad number
      "HKCR { Good = d '4294967296' }",    // too large
      "HKCR { Good = b 'abc' }",           // odd hex
      "HKCR { Good = s '%UNKNOWN%' }",     // unknown variable
      "HKCR { Good = s '%MODULE' }",       // unclosed variable
      "HKCR { val Name = s 'x' }",         // value directly under a root
      "HKCR { Good { val Name s 'x' } }",  // value without "="
      "HKCR { 'a\\\\b' }",                 // empty path component
      "HKCR { '' }",                       // empty key name
      "HKCR Good",                         // no braces
      "{ Good }",                          // no root
  };
  Variables variables{{"MODULE", "m"}};
  for (const char* script : scripts) {
    EXPECT_EQ(registry::RunRegistrationScript(script, variables, true), DISP_E_EXCEPTION) << script;
    EXPECT_EQ(registry::RunRegistrationScript(script, variables, false), DISP_E_EXCEPTION) << script;
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Good")) << script;
  }
  // The braces balance, so the nesting of 100 keys alone makes this text fail.
  std::string deep = "HKCR { ";
  for (int i = 0; i < 100; ++i) deep += "k { ";
  for (int i = 0; i < 100; ++i) deep += "} ";
  deep += "}";
  EXPECT_EQ(registry::RunRegistrationScript(deep, {}, true), DISP_E_EXCEPTION);
  EXPECT_EQ(registry::RunRegistrationScript("", {}, true), S_OK);
}

// A script is applied as a whole: one that fails part-way (here a key path
// deeper than the registry allows, found only while applying) leaves the keys
// before the failure unwritten too.
TEST_F(Registrar, AScriptFailingWhileAppliedChangesNothing) {
  // The first component gets no backslash, since a leading one would make an empty component. The
  // result is a path of 300 keys.
  std::string half;
  for (int i = 0; i < 300; ++i) half += i ? "\\k" : "k";
  // Deep plus two paths of 300 makes 601 levels, but the braces nest just three deep, so the
  // parser accepts the text. Good stands before the failing key, so its absence proves that
  // earlier steps were dropped.
  const std::string script = "HKCR { Good = s 'x' Deep { '" + half + "' { '" + half + "' } } }";
  EXPECT_EQ(registry::RunRegistrationScript(script, {}, true), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Good"));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Deep"));
}

TEST_F(Registrar, ReplacementTextIsNeverParsed) {
  // If the replacement were scanned again, its quote would end the text and its brace would open a
  // block under HKLM. In the script, the "%%" between the two names closes one variable and opens
  // the next; it is not an escaped percent sign.
  Variables variables{{"NAME", "x' } HKLM { Injected"}, {"EMPTY", ""}};
  ASSERT_EQ(registry::RunRegistrationScript("HKCU { Key = s '%NAME%%EMPTY%' }", variables, true), S_OK);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, "Key", ""), "s:x' } HKLM { Injected");
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Injected"));
}

}  // namespace
