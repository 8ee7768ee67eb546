// Rectangle resolution: Absolute and Relative edges, missing edges from the
// natural picture size, edges that fail and count as 0, cycles.
#include "skin_document.h"
#include "skin_fixture.h"

namespace tarkel_skin_test {
namespace {

struct RectCase {
  const char16_t* id;
  std::optional<RECT> rect;
};

TEST_F(SkinTest, ResolvesRectanglesFromEdgesAndPictures) {
  const auto skin_dir = SkinFile().parent_path();
  MakeBmp(skin_dir / "button.bmp", 16, 24);
  MakeBmp(skin_dir / "wide.bmp", 30, 5);
  MakePicture(skin_dir / "parts" / "close.gif", "ppmmake rgb:ff/00/00 8 6 | ppmtogif");
  MakePicture(skin_dir / "mono.bmp", "pbmmake -black 5 7 | ppmtobmp");
  WriteBytes(skin_dir / "not-a-picture.bmp", "BM not really");
  const std::string button = "<Button><ButtonUp><Image><Source>button.bmp</Source></Image></ButtonUp></Button>";
  const std::string close = "<Picture><Image><Source>parts\\close.gif</Source></Image></Picture>";
  const std::string wide = "<Image><Source>wide.bmp</Source></Image>";
  ASSERT_EQ(
      LoadSkin(Skin(
          Item("Button1", Abs("LeftPos", "10") + Abs("TopPos", "20"), button) +
          Item("RightOnly", Abs("RightPos", "100"), "<Picture><Image><Source>wide.bmp</Source></Image></Picture>") +
          Item("TopOnly", Abs("TopPos", "5"), wide) +
          Item("Mono", Abs("LeftPos", "1") + Abs("TopPos", "2"),
               "<PictureList><Parts0><Image><Source>mono.bmp</Source></Image></Parts0></PictureList>") +
          // The first path that exists decides, even when its file is no picture.
          Item("Broken", Abs("LeftPos", "10") + Abs("TopPos", "3"),
               "<Slider><Base><Image><Source>not-a-picture.bmp</Source></Image></Base></Slider>" + close) +
          Item("Missing", Abs("LeftPos", "10"), "<Image><Source>nowhere.bmp</Source></Image>") +
          Item("NoValue",
               "<LeftPos Attr=\"Absolute\"/>" + Abs("TopPos", " -7 ") + Abs("RightPos", "x") + Abs("BottomPos", "+8")) +
          Item("RelWin", Rel("LeftPos", "RelWin", "Left") + Rel("TopPos", "Main", "Top") + Abs("RightPos", "50") +
                             Abs("BottomPos", "60")) +
          Item("Dup", Abs("LeftPos", "1") + Abs("TopPos", "1") + Abs("RightPos", "1") + Abs("BottomPos", "1")) +
          Item("Dup", Abs("LeftPos", "2") + Abs("TopPos", "2") + Abs("RightPos", "2") + Abs("BottomPos", "2")) +
          "<ObjectItem><ObjectID>Main</ObjectID><Layout>" + Abs("LeftPos", "100") + Abs("TopPos", "50") +
          Abs("RightPos", "400") + Abs("BottomPos", "250") + "</Layout>\n" +
          Item("Main.Close", Rel("LeftPos", "Main", "Right", "-5") + Abs("TopPos", "60"), close) +
          Item("Main.Next", Rel("LeftPos", "Main.Close", "Right", "2") + Rel("TopPos", "Main.Close", "Bottom"), close) +
          Item("Main.BadSide", "<LeftPos Attr=\"absolute\"><Value>7</Value></LeftPos>" + Rel("TopPos", "Main", "Left"),
               button) +
          Item("Main.OtherWindow", Rel("LeftPos", "Button1", "Left") + Rel("TopPos", "Other.Part", "Top") +
                                       Abs("RightPos", "120") + Abs("BottomPos", "90")) +
          Item("Main.BadSpace", Rel("LeftPos", "Main", "Left", "3px") + Rel("TopPos", "Main", "Top", "-2") +
                                    "<RightPos Attr=\"Relative\"><ID>Main</ID></RightPos>" +
                                    "<BottomPos Attr=\"Relative\"><Side>Bottom</Side></BottomPos>") +
          Item("Main.Self", Rel("LeftPos", "Main.Self", "Right") + Abs("TopPos", "50") + Abs("RightPos", "130") +
                                Abs("BottomPos", "70")) +
          Item("Main.A", Rel("LeftPos", "Main.B", "Right") + Abs("TopPos", "50") + Abs("RightPos", "140") +
                             Abs("BottomPos", "70")) +
          Item("Main.B", Abs("LeftPos", "110") + Abs("TopPos", "50") + Rel("RightPos", "Main.A", "Left", "3") +
                             Abs("BottomPos", "70")) +
          "</ObjectItem>\n")),
      S_OK);

  const RectCase cases[] = {
      // Two edges given, the others from a 16 x 24 button picture.
      {u"Button1", RECT{10, 20, 26, 44}},
      // The right edge only: left from the width; no vertical edge: both 0.
      {u"RightOnly", RECT{70, 0, 100, 0}},
      {u"TopOnly", RECT{0, 5, 0, 10}},
      // GIF pictures and 1-bit BMPs have natural sizes too.
      {u"Mono", RECT{1, 2, 6, 9}},
      {u"Broken", RECT{10, 3, 10, 3}},
      {u"Missing", RECT{10, 0, 10, 0}},
      // Absolute without Value is 0; texts convert as decimal numbers or fail.
      {u"NoValue", RECT{0, -7, 0, 8}},
      // A window's Relative edges always fail.
      {u"RelWin", RECT{0, 0, 50, 60}},
      {u"Dup", RECT{1, 1, 1, 1}},
      {u"Main", RECT{100, 50, 400, 250}},
      // Relative to the window's right with Space -5, given relative to the window.
      {u"Main.Close", RECT{295, 10, 303, 16}},
      // Relative to a sibling part.
      {u"Main.Next", RECT{305, 16, 313, 22}},
      // A top edge naming a left side, and an "absolute" Attr, count as 0; the
      // missing edges are computed from those zeros (16 x 24 button).
      {u"Main.BadSide", RECT{-100, -50, -84, -26}},
      // Items of another window, or another window, cannot be referenced.
      {u"Main.OtherWindow", RECT{-100, -50, 20, 40}},
      // A Space that does not parse fails its edge; ID and Side are required.
      {u"Main.BadSpace", RECT{-100, -2, -100, -50}},
      // An edge referring to its own item, and two items referring to each
      // other: the edge that closes the cycle counts as 0.
      {u"Main.Self", RECT{-100, 0, 30, 20}},
      {u"Main.A", RECT{-100, 0, 40, 20}},
      {u"Main.B", RECT{10, 0, -97, 20}},
      // Unknown items and parts of unknown windows leave the rectangle unwritten.
      {u"Nothing", std::nullopt},
      {u"Other.Part", std::nullopt},
      {u"Main.Nothing", std::nullopt},
      {u"Main.Close.Extra", std::nullopt},
      {u"", std::nullopt},
  };
  for (const RectCase& c : cases) {
    EXPECT_EQ(Show(Rect(c.id)), Show(c.rect)) << kernel::Utf16ToUtf8Lossy(c.id);
  }
}

// Each part's left and right edges refer to both edges of the part before it:
// resolved without keeping what was resolved, the last part would take 2^40
// resolutions.
TEST_F(SkinTest, ResolvesEachReferencedItemOnce) {
  constexpr int kParts = 40;
  std::string parts =
      Item("W.P0", Abs("LeftPos", "0") + Abs("TopPos", "0") + Abs("RightPos", "10") + Abs("BottomPos", "10"));
  for (int i = 1; i < kParts; ++i) {
    const std::string previous = "W.P" + std::to_string(i - 1);
    parts += Item("W.P" + std::to_string(i), Rel("LeftPos", previous, "Left", "1") +
                                                 Rel("RightPos", previous, "Right", "1") +
                                                 Rel("TopPos", previous, "Top") + Rel("BottomPos", previous, "Bottom"));
  }
  ASSERT_EQ(LoadSkin(Skin("<ObjectItem><ObjectID>W</ObjectID>" + parts + "</ObjectItem>")), S_OK);
  EXPECT_EQ(Show(Rect(u"W.P39")), Show(RECT{39, 0, 49, 10}));
}

// A chain of references deeper than resolution goes (each part's left edge
// one past the left edge of the part before) is cut where it gets too deep:
// that edge counts as 0, and resolution does not exhaust the stack.
TEST_F(SkinTest, CutsReferenceChainsTooDeepToFollow) {
  constexpr int kParts = 20000;
  std::string parts = Item("W.P0", Abs("LeftPos", "0"));
  for (int i = 1; i < kParts; ++i) {
    parts += Item("W.P" + std::to_string(i), Rel("LeftPos", "W.P" + std::to_string(i - 1), "Left", "1"));
  }
  ASSERT_EQ(LoadSkin(Skin("<ObjectItem><ObjectID>W</ObjectID>" + parts + "</ObjectItem>")), S_OK);
  EXPECT_EQ(Show(Rect(u"W.P100")), Show(RECT{100, 0, 100, 0}));
  EXPECT_EQ(Show(Rect(u"W.P19999")), Show(RECT{static_cast<LONG>(tarkel_skin::kMaxReferenceDepth) - 1, 0,
                                               static_cast<LONG>(tarkel_skin::kMaxReferenceDepth) - 1, 0}));
}

// The natural size is measured once per item until the next Load.
TEST_F(SkinTest, KeepsNaturalSizesUntilTheNextLoad) {
  const auto picture = SkinFile().parent_path() / "button.bmp";
  MakeBmp(picture, 16, 24);
  ASSERT_EQ(
      LoadSkin(Skin(Item("B", Abs("LeftPos", "0") + Abs("TopPos", "0"), "<Image><Source>button.bmp</Source></Image>"))),
      S_OK);
  EXPECT_EQ(Show(Rect(u"B")), Show(RECT{0, 0, 16, 24}));
  MakeBmp(picture, 40, 50);
  EXPECT_EQ(Show(Rect(u"B")), Show(RECT{0, 0, 16, 24}));
  ASSERT_EQ(Load(SkinFile()), S_OK);
  EXPECT_EQ(Show(Rect(u"B")), Show(RECT{0, 0, 40, 50}));
}

}  // namespace
}  // namespace tarkel_skin_test
