// Saving: the declared encoding is kept, no declaration is added, every save
// replaces the file atomically; and files meet Python's xml.etree both ways.
#include "dom_support.h"

#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace dom_test;

// The start of a shell command: the interpreter, then the script. Callers append the subcommand
// and its arguments, so the leading space before "read" or "write" matters.
std::string Oracle() { return std::string(ZN_PYTHON) + " " + ETREE_ORACLE; }

// Bare file names, sorted because a directory iterator promises no order and callers compare the
// result with a fixed list.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(XmlSave, CreatedDocumentHasNoDeclaration) {
  zn_testing::TempDir dir;
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  com::ComPtr<IXMLDOMElement> root, child;
  doc->createElement(Bstr(u"MapShortcut").Get(), root.ReleaseAndGetAddressOf());
  doc->createElement(Bstr(u"Longitude").Get(), child.ReleaseAndGetAddressOf());
  ASSERT_EQ(doc->appendChild(root.Get(), nullptr), S_OK);
  ASSERT_EQ(root->appendChild(child.Get(), nullptr), S_OK);
  child->put_text(Bstr(u"128761088").Get());
  ASSERT_EQ(Save(doc.Get(), dir.path() / "Home.llx"), S_OK);
  // The whole file is compared: no declaration, the child indented by two spaces, its text kept on
  // the tag's own line, and a final line feed.
  EXPECT_EQ(ReadBytes(dir.path() / "Home.llx"), "<MapShortcut>\n  <Longitude>128761088</Longitude>\n</MapShortcut>\n");

  com::ComPtr<IXMLDOMDocument> empty = NewDocument();
  EXPECT_EQ(Save(empty.Get(), dir.path() / "empty.xml"), E_FAIL);  // no root: nothing well-formed to write
  // The failed save must not leave an empty or partial file behind either.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.xml"));
}

TEST(XmlSave, KeepsTheDeclaredEncoding) {
  zn_testing::TempDir dir;
  // Five characters of three bytes each, 15 bytes in all; the Shift_JIS row below spells the same
  // text in 10, so finding either sequence in a file tells which encoding was written.
  const std::string utf8_text = "\xe3\x82\xab\xe3\x83\x8a\xe6\xbc\xa2\xe5\xad\x97\xe2\x91\xa0";
  const std::string utf8_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  struct Case {
    std::string declaration;        // as loaded
    std::string saved_declaration;  // as saved
    std::string encoded_text;       // "カナ漢字①" in the saved encoding
  } cases[] = {
      {"", "", utf8_text},
      {"<?xml version=\"1.0\"?>\n", utf8_declaration, utf8_text},  // the default encoding, now named
      {utf8_declaration, utf8_declaration, utf8_text},
      // Shift_JIS is read and written as code page 932, which holds ① (0x8740).
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n",
       "\x83\x4a\x83\x69\x8a\xbf\x8e\x9a\x87\x40"},
  };
  for (const Case& c : cases) {
    // The text is already in the row's encoding, so loading gives the right characters only when
    // the declaration is honoured.
    std::string file = c.declaration + "<a><b>old</b><c>" + c.encoded_text + "</c></a>\n";
    WriteBytes(dir.path() / "in.xml", file);
    com::ComPtr<IXMLDOMDocument> doc = NewDocument();
    ASSERT_TRUE(Load(doc.Get(), dir.path() / "in.xml")) << c.declaration;
    EXPECT_EQ(Text(Select(doc.Get(), u"/a/c").Get()), u"カナ漢字①");
    // Changes only b, so c still shows how untouched text is written back. The new character
    // exists in both encodings.
    Select(doc.Get(), u"/a/b")->put_text(Bstr(u"新").Get());
    ASSERT_EQ(Save(doc.Get(), dir.path() / "in.xml"), S_OK);
    std::string saved = ReadBytes(dir.path() / "in.xml");
    // rfind from position 0 finds a match only at the very start, which makes this a "starts with"
    // check. An empty prefix matches every file, so the row without a declaration needs the
    // separate check below.
    EXPECT_EQ(saved.rfind(c.saved_declaration, 0), 0u) << saved;
    EXPECT_NE(saved.find(c.encoded_text), std::string::npos) << saved;
    if (c.declaration.empty()) {
      EXPECT_EQ(saved.find("<?xml"), std::string::npos);
    }
    // A fresh document reads the saved file, so the new text must have come from disk and not from
    // the tree that was edited.
    com::ComPtr<IXMLDOMDocument> again = NewDocument();
    ASSERT_TRUE(Load(again.Get(), dir.path() / "in.xml"));
    EXPECT_EQ(Text(Select(again.Get(), u"/a/b").Get()), u"新");
  }

  // A string keeps the encoding its declaration names when it is saved.
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  // The string itself is UTF-16, so the named encoding must not be used to decode it; it matters
  // only for the bytes written by the save.
  ASSERT_TRUE(LoadXml(doc.Get(), u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>カ</a>"));
  ASSERT_EQ(Save(doc.Get(), dir.path() / "string.xml"), S_OK);
  // The declaration gets a line of its own although the string had no line break there, and the
  // one character becomes the two bytes 83 4A.
  EXPECT_EQ(ReadBytes(dir.path() / "string.xml"), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x83\x4a</a>\n");
}

TEST(XmlSave, ReplacesAtomicallyKeepingTheMode) {
  zn_testing::TempDir dir;
  std::filesystem::path file = dir.path() / "s.xml";
  WriteBytes(file, "<a><b>1</b></a>");
  // A mode other than the 0644 that a new file gets under the common umask 022, so a replacement
  // that did not take over the old mode would show.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(Load(doc.Get(), file));
  Select(doc.Get(), u"/a/b")->put_text(Bstr(u"2").Get());
  ASSERT_EQ(Save(doc.Get(), file), S_OK);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permission bits with set-ID and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"s.xml"});  // no temporary file left

  // A read-only file is not replaced.
  const std::string before = ReadBytes(file);
  // Renaming over a file needs write permission on its folder, not on the file, so the refusal
  // expected here cannot come from the rename itself.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  Select(doc.Get(), u"/a/b")->put_text(Bstr(u"3").Get());
  EXPECT_EQ(Save(doc.Get(), file), E_ACCESSDENIED);
  EXPECT_EQ(ReadBytes(file), before);
  // Makes the file writable again, so that the next failure can come only from the folder. The
  // document still holds "3" while the file holds "2".
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);

  // A folder that cannot be written: the save fails and the file is unchanged.
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  // Asks for the effect of the mode instead of the user's name: where writing is still allowed the
  // save would succeed, and the checks are skipped.
  if (access(dir.path().c_str(), W_OK) != 0) {  // (root may write anyway)
    EXPECT_EQ(Save(doc.Get(), file), E_FAIL);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"s.xml"});
  }
  // Runs whether or not the block above did, and that block uses only EXPECT, so a failed check
  // cannot skip it. The folder must be writable again for its cleanup, and for the next save to
  // fail only because its subfolder is missing.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(Save(doc.Get(), dir.path() / "missing" / "s.xml"), E_FAIL);
}

// What we write, Python reads: texts that need escaping, Japanese text, and a
// Shift_JIS declaration.
TEST(XmlConformance, PythonReadsWhatWeWrite) {
  zn_testing::TempDir dir;
  for (const char* declaration : {"", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"}) {
    // Starting from a loaded file gives the document its declaration; the elements are then added
    // through the object model, so their escaping is the work of the save.
    WriteBytes(dir.path() / "w.xml", std::string(declaration) + "<r/>");
    com::ComPtr<IXMLDOMDocument> doc = NewDocument();
    ASSERT_TRUE(Load(doc.Get(), dir.path() / "w.xml"));
    com::ComPtr<IXMLDOMElement> root;
    doc->get_documentElement(root.ReleaseAndGetAddressOf());
    const char16_t* names[] = {u"amp", u"japanese", u"empty"};
    // Markup characters with both kinds of quotes, full-width text with an ideographic space
    // (U+3000), and an empty string.
    const char16_t* texts[] = {u"A&B <c> \"d\" 'e'", u"ヘッダー　左", u""};
    for (int i = 0; i < 3; ++i) {
      com::ComPtr<IXMLDOMElement> e;
      doc->createElement(Bstr(names[i]).Get(), e.ReleaseAndGetAddressOf());
      e->put_text(Bstr(texts[i]).Get());
      ASSERT_EQ(root->appendChild(e.Get(), nullptr), S_OK);
    }
    ASSERT_EQ(Save(doc.Get(), dir.path() / "w.xml"), S_OK);
    std::vector<std::string> answers = zn_testing::AskOracle(Oracle() + " read " + (dir.path() / "w.xml").string(),
                                                             {"/r/amp", "/r/japanese", "/r/empty", "/r/none"});
    EXPECT_EQ(answers, (std::vector<std::string>{R"("A&B <c> \"d\" 'e'")", R"("\u30d8\u30c3\u30c0\u30fc\u3000\u5de6")",
                                                 R"("")", "null"}))
        << declaration;
  }
}

// What Python writes, we read: children in another order, white space and
// indentation around values, and Shift_JIS and UTF-16 (with a byte order
// mark) files made with iconv.
TEST(XmlConformance, WeReadWhatPythonWrites) {
  zn_testing::TempDir dir;
  std::filesystem::path spec = dir.path() / "spec.txt";
  // One element per line, its path and its text separated by a tab. Second comes before First,
  // with Top between them, so reading must go by name and not by position.
  WriteBytes(spec, "/Root/G/Second\tzwei 2\n/Root/Top\tカタカナ＆漢字\n/Root/G/First\t1\n");
  struct Case {
    // The encoding argument given to the script's write command.
    const char* declared;
    // The encoding the bytes really get, from iconv, independently of the argument above.
    const char* iconv_to;
  } cases[] = {{"-", "UTF-8"}, {"UTF-8", "UTF-8"}, {"Shift_JIS", "SHIFT_JIS"}, {"UTF-16", "UTF-16"}, {"-", "UTF-16"}};
  for (const Case& c : cases) {
    std::filesystem::path file = dir.path() / "p.xml";
    // The script's output is taken as UTF-8 and converted on its way into the file; the shell
    // handles the redirections and the pipe.
    zn_testing::RunCommand(Oracle() + " write " + c.declared + " < " + spec.string() + " | iconv -f UTF-8 -t " +
                           c.iconv_to + " > " + file.string());
    // The shell creates the file even when a command in the pipe fails, so its existence proves
    // nothing; its size shows that something was written.
    ASSERT_GT(std::filesystem::file_size(file), 0u) << c.declared;
    com::ComPtr<IXMLDOMDocument> doc = NewDocument();
    ASSERT_TRUE(Load(doc.Get(), file)) << c.declared;
    // An exact comparison, so white space left around the value would fail it, while the space
    // inside "zwei 2" must survive.
    EXPECT_EQ(Text(Select(doc.Get(), u"/Root/G/First").Get()), u"1");
    EXPECT_EQ(Text(Select(doc.Get(), u"/Root/G/Second").Get()), u"zwei 2");
    EXPECT_EQ(Text(Select(doc.Get(), u"/Root/Top").Get()), u"カタカナ＆漢字");
  }
}

}  // namespace
