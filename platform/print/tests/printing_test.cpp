// Printing to the PDF printer, checked with poppler's tools: the pages, their
// paper, and what was drawn where.
#include <print/printing.h>

#include <gdi/gdi.h>
#include <gdi/scoped.h>
#include <kernel/codepage.h>
#include <zn_testing/oracle.h>
#include <zn_testing/temp_root.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A page of the PDF rendered by pdftoppm at `dpi` as a plain grey map.
struct Rendered {
  // Pixels row by row from the top, one byte each, 0 black and 255 white. At does no range check,
  // so the caller keeps x below width and y below height.
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
  int At(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
};

// Renders one page by giving the same number as first and last page. With -singlefile the output
// is named page.pgm without a page number, so a later call for the same folder overwrites the
// picture of an earlier one; the pixels are therefore read into memory before returning.
Rendered Render(const fs::path& pdf, int page, int dpi) {
  const fs::path out = pdf.parent_path() / "page";
  zn_testing::RunCommand("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                         std::to_string(page) + " -singlefile '" + pdf.string() + "' '" + out.string() + "'");
  std::ifstream in(out.string() + ".pgm", std::ios::binary);
  Rendered r;
  std::string magic;
  int max = 0;
  in >> magic >> r.width >> r.height >> max;
  // One whitespace byte separates the header from the pixels. It is taken singly, because skipping
  // whitespace could also swallow pixels whose values look like blanks.
  in.get();
  r.grey.resize(static_cast<size_t>(r.width) * r.height);
  in.read(reinterpret_cast<char*>(r.grey.data()), static_cast<std::streamsize>(r.grey.size()));
  return r;
}

std::string Info(const fs::path& pdf) { return zn_testing::RunCommand("pdfinfo '" + pdf.string() + "'"); }

// A 10-point font's height in pixels at `dpi`.
int MulDivFor10Points(int dpi) { return (10 * dpi + 36) / 72; }

// Each test gets its own fixture and so its own dir_, which holds the PDF and the picture rendered
// from it.
class PdfPrinting : public ::testing::Test {
 protected:
  std::u16string Output(const char* name) { return kernel::Utf8ToUtf16Lossy((dir_.path() / name).string()); }
  zn_testing::TempDir dir_;
};

TEST_F(PdfPrinting, PagesComeOutAsDrawnOnTheirPaper) {
  const std::u16string output = Output("two.pdf");
  // The third argument is the file the job is written to; the null settings leave paper and
  // resolution to the printer's defaults, which the next checks pin down.
  const HDC dc = CreateDCW(nullptr, kPdfPrinterName, output.c_str(), nullptr);
  ASSERT_NE(dc, 0u);
  // A4 at 300 dpi, all of it printable.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  // 210 mm / 25.4 * 300 gives 2480.3 pixels and 297 mm gives 3507.9; the tolerance of 1 leaves the
  // rounding open.
  EXPECT_NEAR(GetDeviceCaps(dc, HORZRES), 2480, 1);
  EXPECT_NEAR(GetDeviceCaps(dc, VERTRES), 3508, 1);
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);

  const DOCINFOW doc{sizeof(DOCINFOW), u"ZendraNet", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // A black block 300 pixels (one inch) from the top-left corner.
  const RECT block{300, 300, 600, 600};
  FillRect(dc, &block, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);  // the second page starts white
  // The last 300 pixels both ways: 2480 - 300 = 2180 and 3508 - 300 = 3208. It reaches the page's
  // very edge, which works only while the whole sheet is printable.
  const RECT corner{2180, 3208, 2480, 3508};
  FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));

  const fs::path pdf = dir_.path() / "two.pdf";
  const std::string info = Info(pdf);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // The same paper in points: 2480 / 300 * 72 is 595.2 and 3508 / 300 * 72 is 841.9.
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  // At 30 dpi the block is 30 pixels from the corner and 30 across.
  const Rendered first = Render(pdf, 1, 30);
  // Pixels 300 to 600 shrink to 30 to 60, so 45 lies inside the block, while 25 and 65 lie 5
  // pixels outside it. The limits 64 and 192 leave room for grey from smoothing.
  EXPECT_LT(first.At(45, 45), 64);
  EXPECT_GT(first.At(25, 25), 192);
  EXPECT_GT(first.At(65, 65), 192);
  // The second page's corner block would cover this point, at about 218 to 248 across and 321 to
  // 351 down, so it must be white here.
  EXPECT_GT(first.At(230, 340), 192);
  const Rendered second = Render(pdf, 2, 30);
  // The first page's block must not carry over to the second.
  EXPECT_GT(second.At(45, 45), 192);
  EXPECT_LT(second.At(second.width - 10, second.height - 10), 64);
}

TEST_F(PdfPrinting, SettingsChooseThePaper) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  // Only members named in dmFields count as set, so each value assigned below needs its flag here.
  mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmPaperSize = DMPAPER_A5;
  mode.dmPrintQuality = 150;
  const std::u16string output = Output("a5.pdf");
  const HDC dc = CreateDCW(nullptr, kPdfPrinterName, output.c_str(), &mode);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
  // Landscape swaps A5's sides: 210 mm / 25.4 * 150 is 1240.2 across, and 148 mm gives 874.0 down.
  EXPECT_NEAR(GetDeviceCaps(dc, HORZRES), 1240, 1);  // 210 mm across
  EXPECT_NEAR(GetDeviceCaps(dc, VERTRES), 874, 1);   // 148 mm down
  const DOCINFOW doc{sizeof(DOCINFOW), u"ZendraNet", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // 148 mm is 419.5 points, expected here as 420. The page is left blank, since only its size
  // matters.
  EXPECT_NE(Info(dir_.path() / "a5.pdf").find("595 x 420 pts"), std::string::npos);

  EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), 0u);
}

// The words of a page as pdftotext -bbox finds them: text and box in points.
struct Word {
  std::string text;
  double x_min, y_min, x_max, y_max;
};
// Picks the words out by plain string search, without an HTML parser. Entities stay escaped in the
// text, and the words keep the order in which pdftotext lists them.
std::vector<Word> Words(const fs::path& pdf) {
  const std::string html = zn_testing::RunCommand("pdftotext -bbox '" + pdf.string() + "' -");
  std::vector<Word> words;
  // The space in the pattern keeps longer tag names from matching; starting again at `at + 1`
  // moves past the current match.
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    Word w{};
    const size_t close = html.find('>', at);
    const size_t end = html.find("</word>", close);
    std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.x_min, &w.y_min,
                &w.x_max, &w.y_max);
    // The text runs from just after the opening tag's '>' up to the closing tag.
    w.text = html.substr(close + 1, end - close - 1);
    words.push_back(w);
  }
  return words;
}

// Text drawn on the page stays text in the file, where it was drawn.
TEST_F(PdfPrinting, TextStaysSearchableWhereItWasDrawn) {
  const std::u16string output = Output("text.pdf");
  const HDC dc = CreateDCW(nullptr, kPdfPrinterName, output.c_str(), nullptr);
  ASSERT_NE(dc, 0u);
  const DOCINFOW doc{sizeof(DOCINFOW), u"ZendraNet", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  LOGFONTW font{};
  // A negative height asks for the character height without internal leading. At 300 dpi it is
  // (3000 + 36) / 72 = 42 pixels, where the 36 rounds to the nearest.
  font.lfHeight = -MulDivFor10Points(GetDeviceCaps(dc, LOGPIXELSY));
  font.lfCharSet = 128;
  // Declared after the DC but destroyed at the end of the test, so the font outlasts DeleteDC and
  // is not released while still selected.
  const gdi::ScopedObject handle(CreateFontIndirectW(&font));
  SelectObject(dc, handle.get());
  // One inch from the left, two inches down.
  RECT box{300, 600, 2000, 800};
  // DT_NOPREFIX keeps the '&' as a character; without it, it would be taken as a mnemonic mark and
  // vanish from the text.
  DrawTextW(dc, u"地図 A&B", -1, &box, DT_LEFT | DT_NOPREFIX);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  const std::vector<Word> words = Words(dir_.path() / "text.pdf");
  // The space splits the drawn string in two.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "地図");
  EXPECT_EQ(words[1].text, "A&amp;B");
  // 300 pixels at 300 dpi are 72 points, and 600 pixels are 144.
  EXPECT_NEAR(words[0].x_min, 72, 2);  // points
  EXPECT_NEAR(words[0].y_min, 144, 4);
  EXPECT_LT(words[1].x_max, 72 + 72);
}

// The abort procedure abandons the job: no file is left.
TEST_F(PdfPrinting, AnAbortedJobLeavesNothing) {
  const std::u16string output = Output("aborted.pdf");
  const HDC dc = CreateDCW(nullptr, kPdfPrinterName, output.c_str(), nullptr);
  ASSERT_NE(dc, 0u);
  // Static because a lambda with a capture could not be converted to the plain function pointer
  // SetAbortProc takes.
  static int asked = 0;
  // Answers TRUE the first time and FALSE the second, so the first EndPage succeeds and the second
  // abandons the job. The test relies on being asked once for each page.
  SetAbortProc(dc, [](HDC, int) -> BOOL { return ++asked < 2; });
  const DOCINFOW doc{sizeof(DOCINFOW), u"ZendraNet", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  // The job is already gone, so there is nothing left to end.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
  EXPECT_FALSE(fs::exists(dir_.path() / "aborted.pdf"));

  // A DC deleted in the middle of its job leaves nothing either.
  const std::u16string half = Output("half.pdf");
  const HDC second = CreateDCW(nullptr, kPdfPrinterName, half.c_str(), nullptr);
  ASSERT_GT(StartDocW(second, &doc), 0);
  DeleteDC(second);
  EXPECT_FALSE(fs::exists(dir_.path() / "half.pdf"));
}

TEST(PrinterSettings, BlocksCarryThePrinterAndItsOutput) {
  const std::vector<std::u16string> printers = print::PrinterNames();
  ASSERT_FALSE(printers.empty());
  EXPECT_EQ(printers.back(), kPdfPrinterName);
  const HGLOBAL names = print::NewDevNames(kPdfPrinterName, true);
  const print::DeviceNames read = print::ReadDevNames(names);
  EXPECT_EQ(read.device, kPdfPrinterName);
  EXPECT_NE(read.output.find(u"ZendraNet"), std::u16string::npos);
  EXPECT_EQ(static_cast<const DEVNAMES*>(GlobalLock(names))->wDefault, DN_DEFAULTPRN);
  GlobalFree(names);
  const HGLOBAL mode = print::NewDevMode(u"PDF");
  EXPECT_EQ(static_cast<const DEVMODEW*>(GlobalLock(mode))->dmPaperSize, DMPAPER_A4);
  GlobalFree(mode);
  // A block whose texts run past its end gives nothing.
  const HGLOBAL broken = GlobalAlloc(0, sizeof(DEVNAMES) + 4);
  *static_cast<DEVNAMES*>(GlobalLock(broken)) = {4, 4, 4, 0};
  // The offsets count characters from the start of the block, and the four WORDs of DEVNAMES take
  // 4 of them, so all three texts start right behind the header. The 4 extra bytes hold two
  // letters and no terminating zero.
  std::fill_n(static_cast<char16_t*>(GlobalLock(broken)) + 4, 2, u'x');
  EXPECT_EQ(print::ReadDevNames(broken).device, u"");
  GlobalFree(broken);
}

}  // namespace
