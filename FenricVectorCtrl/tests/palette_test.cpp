// Palette files against Python's XML parser: what the object exports reads
// back with the same 256 colours, and files Python writes import as the
// format says; files that are not palettes leave the palette as it was.
#include <gtest/gtest.h>

#include <automation/bstr.h>
#include <gdi/resource.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <fstream>
#include <sstream>

#include "palette.h"
#include "vector_access_ctrl.h"

namespace fenric_vector {
namespace {

using automation::Bstr;

// The script is placed between single quotes on the command line, so its text may hold double
// quotes and line breaks but no single quote.
std::string Python(const std::string& script) {
  return zn_testing::RunCommand(std::string(ZN_PYTHON) + " -c '" + script + "'");
}

// "id rrggbb" lines of a palette file as Python's parser reads it.
std::string PythonReading(const std::string& path) {
  // The assert comes before the loop, so a file with another root tag prints no colour lines.
  // print joins id and rgb with one space and ends the line, which is the layout Lines() builds
  // for comparison.
  return Python(
      "import xml.etree.ElementTree as ET\n"
      "root = ET.parse(\"" +
      path +
      "\").getroot()\n"
      "assert root.tag == \"colors\"\n"
      "for c in root: print(c.find(\"id\").text, c.find(\"rgb\").text)\n");
}

// A palette entry keeps red in its low byte and blue in its third, so the bytes are written lowest
// first: 0x123456 becomes "#563412".
std::string Lines(const Palette& palette) {
  std::ostringstream lines;
  for (size_t i = 0; i < palette.size(); ++i) {
    // One "#", six hex digits and the terminating null fill the eight bytes exactly.
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", palette[i] & 0xFF, (palette[i] >> 8) & 0xFF,
                  (palette[i] >> 16) & 0xFF);
    lines << i << " " << rgb << "\n";
  }
  return lines.str();
}

// Each test gets its own fixture object and so its own folder; files written under Path() by one
// test are not seen by another.
class PaletteFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return (dir_.path() / name).string(); }
  // Writes a palette file with Python from `colors`, a Python list of (id, rgb) text pairs.
  std::string PythonPalette(const std::string& name, const std::string& colors) {
    const std::string path = Path(name);
    // None leaves the child element out altogether, which is how the failure cases get a colour
    // without an id or without an rgb. Writing the same name again replaces the earlier file.
    Python(
        "import xml.etree.ElementTree as ET\n"
        "root = ET.Element(\"colors\")\n"
        "for i, rgb in " +
        colors +
        ":\n"
        "  c = ET.SubElement(root, \"color\")\n"
        "  if i is not None: ET.SubElement(c, \"id\").text = i\n"
        "  if rgb is not None: ET.SubElement(c, \"rgb\").text = rgb\n"
        "ET.ElementTree(root).write(\"" +
        path + "\", encoding=\"utf-8\", xml_declaration=True)\n");
    return path;
  }

  zn_testing::TempDir dir_;
};

TEST_F(PaletteFileTest, ExportReadsBackInPythonWithTheSame256Colours) {
  Palette palette = DefaultPalette();
  // Three different byte values make an exchange of red and blue visible, which a grey would hide.
  palette[200] = 0x123456;
  ASSERT_EQ(ExportPaletteFile(Path("out.plx"), palette), S_OK);
  EXPECT_EQ(PythonReading(Path("out.plx")), Lines(palette));
  // Entry 16 is written red first.
  EXPECT_NE(Lines(palette).find("16 #4e83d1\n"), std::string::npos);
  std::ifstream file(Path("out.plx"));
  // The string starts as five null characters, so a file shorter than five bytes cannot match by
  // accident.
  std::string start(5, '\0');
  file.read(start.data(), 5);
  EXPECT_EQ(start, "<colo");  // no XML declaration
  Palette back{};
  ASSERT_EQ(ImportPaletteFile(Path("out.plx"), &back), S_OK);
  EXPECT_EQ(back, palette);
}

TEST_F(PaletteFileTest, PythonWrittenPalettesImport) {
  const std::string path =
      PythonPalette("subset.plx",
                    "[(\"30\", \"#ff0000\"), (\" 5 \", \"#0A0B0C\"), (\"256\", \"#ffffff\"), (\"-1\", \"#ffffff\"),"
                    " (\"+7\", \"#0a0b0c\"), (\"30\", \"#FF0001\")]");
  // Import starts from a filled palette while the expected one starts from zero, so entries the
  // file does not name must come back black. Ids 256 and -1 lie outside 0 to 255 and are passed
  // over without failing the file; spaces around an id, a plus sign and hex digits in either case
  // are accepted.
  Palette palette = DefaultPalette();
  ASSERT_EQ(ImportPaletteFile(path, &palette), S_OK);
  Palette expected{};
  // "#FF0001" has red FF and blue 01, which gives 0x0100FF.
  expected[30] = 0x0100FF;  // the last of the same id wins
  expected[5] = 0x0C0B0A;
  expected[7] = 0x0C0B0A;
  EXPECT_EQ(palette, expected);
}

TEST_F(PaletteFileTest, FilesThatAreNotPalettesFailAndChangeNothing) {
  struct Case {
    const char* name;
    std::string colors;
  };
  const Case cases[] = {
      {"missing rgb", "[(\"1\", None)]"},
      {"missing id", "[(None, \"#ffffff\")]"},
      {"id not a decimal integer", "[(\"3x\", \"#ffffff\")]"},
      {"id with a fraction", "[(\"30.6\", \"#ffffff\")]"},
      {"rgb with two fields", "[(\"1\", \"#12zz\")]"},
      {"rgb without #", "[(\"1\", \"ffffff\")]"},
  };
  for (const Case& c : cases) {
    // A fresh default palette for each case keeps a change made by one case from showing up in the
    // next.
    Palette palette = DefaultPalette();
    EXPECT_EQ(ImportPaletteFile(PythonPalette("bad.plx", c.colors), &palette), E_FAIL) << c.name;
    EXPECT_EQ(palette, DefaultPalette()) << c.name;
  }
  Palette palette = DefaultPalette();
  EXPECT_EQ(ImportPaletteFile(Path("missing.plx"), &palette), E_FAIL);
  // The temporary stream is closed at the end of this statement, so the unfinished text is on disk
  // before the import reads it.
  std::ofstream(Path("broken.plx")) << "<colors><color><id>1</id>";
  EXPECT_EQ(ImportPaletteFile(Path("broken.plx"), &palette), E_FAIL);
  EXPECT_EQ(palette, DefaultPalette());
  EXPECT_NE(ExportPaletteFile(Path("no-such-folder/out.plx"), palette), S_OK);
}

TEST(InstalledPalettes, TheDefaultFileHoldsTheBuiltInPaletteAndEveryFileImports) {
  // Starting from zero means the built-in colours can only come from the file.
  Palette palette{};
  ASSERT_EQ(ImportPaletteFile(INSTALLED_PALETTES "/標準.plx", &palette), S_OK);
  EXPECT_EQ(palette, DefaultPalette());
  ASSERT_EQ(ImportPaletteFile(INSTALLED_PALETTES "/明るい.plx", &palette), S_OK);
  EXPECT_NE(palette, DefaultPalette());
}

TEST(VectorPalette, ImportThroughTheObjectChangesItsColours) {
  zn_testing::TempDir dir;
  const std::string path = (dir.path() / "one.plx").string();
  std::ofstream(path) << "<colors><color><id>30</id><rgb>#ff0000</rgb></color></colors>";
  com::ComPtr<VectorAccessCtrl> object = com::Make<VectorAccessCtrl>(ResourceModuleAt(VECTOR_RESOURCES_DIR));
  ASSERT_EQ(object->ImportPalette(Bstr::FromUtf8(path).Get()), S_OK);
  // 1 is neither expected colour, so a call that leaves the output untouched fails the check.
  OLE_COLOR color = 1;
  // Object colour 22 answers with the colour the file gave id 30, eight higher.
  object->GetObjectColor(22, &color);
  EXPECT_EQ(color, 0x0000FFu);
  object->GetObjectColor(0, &color);
  EXPECT_EQ(color, 0u);
  // The failed import comes before the export, so the red read back from entry 30 also shows that
  // a failure keeps the colours already loaded.
  EXPECT_EQ(object->ImportPalette(Bstr::FromUtf8(path + ".missing").Get()), E_FAIL);
  const std::string out = (dir.path() / "out.plx").string();
  ASSERT_EQ(object->ExportPalette(Bstr::FromUtf8(out).Get()), S_OK);
  Palette back = DefaultPalette();
  ASSERT_EQ(ImportPaletteFile(out, &back), S_OK);
  EXPECT_EQ(back[30], 0x0000FFu);
  EXPECT_EQ(back[8], 0u);
}

}  // namespace
}  // namespace fenric_vector
