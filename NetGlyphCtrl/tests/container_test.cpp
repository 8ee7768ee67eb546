// What a container sees of the overlay control: the interfaces it answers
// for, the picture it draws of itself, its default event interface and the
// build number its About box shows.
#include "about_box.h"
#include "net_glyph_ctrl.h"
#include "test_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using net_glyph::NetGlyphCtrl;
using net_glyph_test::Canvas;
using net_glyph_test::kGrey;

// The pointer that QueryTo returns lives only until the end of the return statement, so just the
// yes or no is kept and no interface stays held between the checks.
template <class I>
bool Answers(IUnknown* object) {
  return static_cast<bool>(com::QueryTo<I>(object));
}

TEST(NetGlyphContainer, AnswersForEveryControlInterface) {
  const com::ComPtr<NetGlyphCtrl> control = com::Make<NetGlyphCtrl>();
  IUnknown* object = control->GetUnknown();
  // The loop below prints the index of an interface that failed, counted from 0 in this order: 0
  // is INetGlyphCtrl, 10 is IOleObject and 21 is IVectorAreaDraw. A new entry in the middle shifts
  // the numbers after it.
  const bool answers[] = {
      Answers<INetGlyphCtrl>(object),
      Answers<IDispatch>(object),
      Answers<IViewObjectEx>(object),
      Answers<IViewObject2>(object),
      Answers<IViewObject>(object),
      Answers<IOleInPlaceObjectWindowless>(object),
      Answers<IOleInPlaceObject>(object),
      Answers<IOleWindow>(object),
      Answers<IOleInPlaceActiveObject>(object),
      Answers<IOleControl>(object),
      Answers<IOleObject>(object),
      Answers<IPersistStreamInit>(object),
      Answers<IPersist>(object),
      Answers<IPersistStorage>(object),
      Answers<IPersistPropertyBag>(object),
      Answers<ISpecifyPropertyPages>(object),
      Answers<IConnectionPointContainer>(object),
      Answers<IQuickActivate>(object),
      Answers<IDataObject>(object),
      Answers<IProvideClassInfo>(object),
      Answers<IProvideClassInfo2>(object),
      Answers<IVectorAreaDraw>(object),
  };
  for (size_t i = 0; i < std::size(answers); ++i) EXPECT_TRUE(answers[i]) << i;

  // Zeroed first, so the comparison fails if the call reports success without filling the GUID in.
  GUID events{};
  EXPECT_EQ(com::QueryTo<IProvideClassInfo2>(object)->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  EXPECT_EQ(events, DIID__INetGlyphCtrlEvents);
  DWORD status = 0;
  EXPECT_EQ(com::QueryTo<IOleObject>(object)->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // The whole status word is compared, so adding or dropping a single status bit fails here.
  EXPECT_EQ(status, 131473u);
}

// Drawn by a container into a 17 x 15 rectangle at (2, 2): a fifteenth of
// either side is one pixel, so the cross leaves out the centre and its
// neighbours above and to the left (line ends are exclusive).
TEST(NetGlyphContainer, DrawsItsPlaceholderIntoTheContainersRectangle) {
  const char* const expected[] = {
      ".....................",  //
      ".....................",  //
      "..RRRRRRRRRRRRRRRRR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttttttttttR..",  //
      "..RRRRRRRttRRRRRRRR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RtttttttRtttttttR..",  //
      "..RRRRRRRRRRRRRRRRR..",  //
      ".....................",  //
      ".....................",  //
  };
  Canvas canvas(21, 19);
  // Right and bottom are exclusive: 19 - 2 gives 17 columns and 17 - 2 gives 15 rows, so the last
  // border column is x = 18 and the last border row is y = 16.
  const RECTL bounds{2, 2, 19, 17};
  const com::ComPtr<NetGlyphCtrl> control = com::Make<NetGlyphCtrl>();
  ASSERT_EQ(com::QueryTo<IViewObject>(control->GetUnknown())
                ->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, canvas.dc(), &bounds, nullptr, nullptr, 0),
            S_OK);
  // Saved before the comparison, so the picture is also written when the test goes on to fail.
  canvas.Save("NetGlyphCtrl_placeholder");
  std::string drawn;
  for (int y = 0; y < 19; ++y) {
    for (int x = 0; x < 21; ++x) {
      const COLORREF c = canvas.Pixel(x, y);
      // A COLORREF is laid out 0x00BBGGRR, so 0x0000FF is pure red and 0x808000 is teal. A colour
      // outside the three known ones becomes '?', which the expected picture never contains, so
      // one stray pixel is enough to fail.
      drawn += c == kGrey ? '.' : c == 0x0000FF ? 'R' : c == 0x808000 ? 't' : '?';
    }
    drawn += '\n';
  }
  // Both pictures are joined into one string with line breaks, so a failure shows them whole
  // instead of pixel by pixel.
  std::string wanted;
  for (const char* row : expected) wanted += std::string(row) + '\n';
  EXPECT_EQ(drawn, wanted);
}

TEST(NetGlyphContainer, TheBuildNumberIsTheLastNumberOfTheFileVersion) {
  // ZN_BINARY_DIR has to be set in the environment, because both file paths are built straight
  // from it.
  const std::string binaries = std::string(std::getenv("ZN_BINARY_DIR")) + "/bin/";
  EXPECT_EQ(net_glyph::BuildNumberOf(binaries + "zn_version_sample"), 15);  // version 3.1.4.15
  EXPECT_EQ(net_glyph::BuildNumberOf(binaries + "NetGlyphCtrl_test"), 0);   // no version information
  EXPECT_EQ(net_glyph::BuildText(31), u"(Build 31)");
}

}  // namespace
