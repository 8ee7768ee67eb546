// A history created by class identifier, a fake frame to site it on, and
// short forms of its steps that read titles.
#pragma once

#include <TarkelHistory/TarkelHistory.h>
#include <TarkelPosition/TarkelPosition.h>
#include <automation/bstr.h>
#include <com/activation.h>
#include <com/site.h>
#include <zn_fakes/fake_frame.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkel_history_test {

using ::testing::ElementsAre;

inline std::u16string TitleOf(IPositionItem* item) {
  automation::Bstr title;
  if (!item || FAILED(item->get_Title(title.ReleaseAndGetAddressOf()))) return u"<none>";
  return std::u16string(title.View());
}

struct HistoryTest : ::testing::Test {
  // Created without a site; a test that needs the frame calls SiteOn itself.
  com::ComPtr<IMapHistory> history;
  com::ComPtr<zn_fakes::FakeFrame> frame = com::Make<zn_fakes::FakeFrame>();

  // A failure here skips the test body, but TearDown still runs, with history null.
  void SetUp() override { ASSERT_EQ(com::CreateInstance(CLSID_TarkelMapHistory, &history), S_OK); }
  // Clearing the site breaks the frame ↔ history reference cycle.
  void TearDown() override { SiteOff(history); }

  HRESULT SiteOn(const com::ComPtr<IMapHistory>& h) {
    return com::QueryTo<IObjectWithSite>(h.Get())->SetSite(frame->site());
  }
  void SiteOff(const com::ComPtr<IMapHistory>& h) {
    if (h) com::QueryTo<IObjectWithSite>(h.Get())->SetSite(nullptr);
  }

  void Add(const char16_t* title) {
    automation::Bstr text(title);
    // Place and scale are the same for each entry, so tests tell entries apart by title alone.
    EXPECT_EQ(history->AddHistory(503808000, 128563200, 25000, text.Get()), S_OK);
  }
  using Step = HRESULT (IMapHistory::*)(IPositionItem**);
  // Expects the step to succeed. A step that should answer S_FALSE has to be called on history
  // directly.
  std::u16string Take(Step step) {
    com::ComPtr<IPositionItem> item;
    EXPECT_EQ((history.Get()->*step)(item.GetAddressOf()), S_OK);
    return TitleOf(item.Get());
  }
  std::u16string Current() { return Take(&IMapHistory::GetCurrent); }
  std::u16string Back() { return Take(&IMapHistory::GoBack); }
  std::u16string Forward() { return Take(&IMapHistory::GoForward); }
  VARIANT_BOOL CanBack() {
    // Starts at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that
    // succeeds without writing its answer fails the caller's comparison.
    VARIANT_BOOL can = 1;
    EXPECT_EQ(history->CanBack(&can), S_OK);
    return can;
  }
  VARIANT_BOOL CanForward() {
    VARIANT_BOOL can = 1;
    EXPECT_EQ(history->CanForward(&can), S_OK);
    return can;
  }
  std::vector<std::u16string> Titles() {
    com::ComPtr<IPositionCollection> positions;
    EXPECT_EQ(history->GetPositions(positions.GetAddressOf()), S_OK);
    LONG count = 0;
    positions->get_Count(&count);
    std::vector<std::u16string> titles;
    // The collection counts from 1, so the last index is count itself.
    for (LONG i = 1; i <= count; ++i) {
      com::ComPtr<IPositionItem> item;
      positions->get_Item(i, item.GetAddressOf());
      titles.push_back(TitleOf(item.Get()));
    }
    return titles;
  }
};

}  // namespace tarkel_history_test
