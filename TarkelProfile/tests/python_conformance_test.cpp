// Profile files meet Python's xml.etree both ways: what the profiles write,
// Python reads; what Python writes (children in another order, white space
// around values, a Shift_JIS declaration made with iconv), the profiles read,
// and their next write keeps that encoding.
#include "profile_fixture.h"

#include <zn_testing/oracle.h>

namespace {

using automation::Bstr;

std::string Oracle() { return std::string(ZN_PYTHON) + " " + ETREE_ORACLE; }

class PythonConformanceTest : public ProfileTest {
 protected:
  // Answers come back in the order of the paths, each as a quoted text with non-ASCII characters
  // escaped, which makes white space and encoding errors visible in a comparison.
  std::vector<std::string> PythonReads(const std::string& name, const std::vector<std::string>& paths) {
    return zn_testing::AskOracle(Oracle() + " read " + File(name).string(), paths);
  }
};

TEST_F(PythonConformanceTest, PythonReadsWhatWeWrite) {
  // Both objects are bound to one file and the writes below alternate between them, so each save
  // has to keep the elements the other object stored.
  auto user = Create<IZORUserProfile>(CLSID_ZORUserProfile, "ZenNet.xml");
  auto print = Create<IZORPrnProfile>(CLSID_ZORPrnProfile, "ZenNet.xml");
  ASSERT_TRUE(user && print);
  ASSERT_EQ(user->put_Division(VARIANT_TRUE), S_OK);
  ASSERT_EQ(user->put_LatitudeOfLastPosition(-128563200), S_OK);
  ASSERT_EQ(print->put_FooterCenter(Bstr(u"&ページ / &総ページ数 A&B").Get()), S_OK);
  ASSERT_EQ(user->put_Skin(Bstr(u"<Standard>").Get()), S_OK);
  EXPECT_EQ(
      PythonReads("ZenNet.xml", {"/ObjectCollection/DispSettings/Division", "/ObjectCollection/LastPosition/Latitude",
                                 "/ObjectCollection/PrintSettings/FooterCenter", "/ObjectCollection/Skin"}),
      (std::vector<std::string>{R"("true")", R"("-128563200")",
                                R"("&\u30da\u30fc\u30b8 / &\u7dcf\u30da\u30fc\u30b8\u6570 A&B")", R"("<Standard>")"}));
}

TEST_F(PythonConformanceTest, WeReadWhatPythonWrites) {
  // One element per line: its path, a tab, then the value. CenterMark comes after Palette here to
  // give an order of Python's choosing.
  Write("spec.txt",
        "/ObjectCollection/PrintSettings/HeaderLeft\tヘッダー　左\n"
        "/ObjectCollection/Skin\tBlue\n"
        "/ObjectCollection/LastPosition/RealScale\t25000\n"
        "/ObjectCollection/DispSettings/Palette\tNight\n"
        "/ObjectCollection/DispSettings/CenterMark\ttrue\n");
  for (const char* encoding : {"UTF-8", "Shift_JIS"}) {
    // The encoding argument sets only the declaration; iconv turns the UTF-8 bytes into the
    // declared encoding, and for UTF-8 it changes nothing. The second round overwrites the file of
    // the first.
    zn_testing::RunCommand(Oracle() + " write " + encoding + " < " + File("spec.txt").string() +
                           " | iconv -f UTF-8 -t " + (std::string(encoding) == "UTF-8" ? "UTF-8" : "SHIFT_JIS") +
                           " > " + File("ZenNet.xml").string());
    auto user = Create<IZORUserProfile>(CLSID_ZORUserProfile, "ZenNet.xml");
    auto print = Create<IZORPrnProfile>(CLSID_ZORPrnProfile, "ZenNet.xml");
    ASSERT_TRUE(user && print);
    Bstr text;
    ASSERT_EQ(print->get_HeaderLeft(text.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(text.View(), u"ヘッダー　左") << encoding;
    ASSERT_EQ(user->get_Skin(text.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(text.View(), u"Blue");
    LONG scale = 0;
    ASSERT_EQ(user->get_RealScaleOfLastPosition(&scale), S_OK);
    EXPECT_EQ(scale, 25000);
    VARIANT_BOOL mark = 0;
    ASSERT_EQ(user->get_CenterMark(&mark), S_OK);
    EXPECT_EQ(mark, 1);

    ASSERT_EQ(print->put_HeaderRight(Bstr(u"右").Get()), S_OK);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // file begins with the declaration.
    EXPECT_EQ(Read("ZenNet.xml").rfind(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>", 0), 0u);
    // HeaderRight is stored bare, while HeaderLeft still has the line breaks, tabs and spaces
    // Python put around it: the getter trims them for its caller, but saving one property leaves
    // the other elements' text as it was.
    EXPECT_EQ(PythonReads("ZenNet.xml", {"/ObjectCollection/PrintSettings/HeaderRight",
                                         "/ObjectCollection/PrintSettings/HeaderLeft"}),
              (std::vector<std::string>{R"("\u53f3")", R"("\n\t  \u30d8\u30c3\u30c0\u30fc\u3000\u5de6  \n\t")"}))
        << encoding;
  }
}

}  // namespace
