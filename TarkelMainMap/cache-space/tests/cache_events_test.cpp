// The main map's answers to the cache's events: which box each event shows,
// what the answers lead to, and the deletion with its progress dialog, run
// while the main thread keeps serving calls (as the cache's progress
// questions arrive from the loader program).
#include "fake_host.h"

#include <cache_space/cache_space.h>

#include <kernel/thread.h>
#include <user/user.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using cache_space::CacheSpace;
using cache_space_test::FakeHost;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string kLowDisk =
    "box(48): ハードディスクの容量が残り少なくなっています。\n不要なファイルを削除して下さい。";
const std::string kCacheFull =
    "box(48): 地図データの保存領域が残り少なくなっています。\n保存領域の設定を見直して下さい。";
const std::string kLowDiskOffer =
    "box(52): ハードディスクの容量が残り少なくなっています。\n使用頻度の低い地図データを削除しますか？";
const std::string kDiskFullOffer =
    "box(52): ハードディスクの空き容量がありません。\n使用頻度の低い地図データを削除しますか？";
const std::string kDiskFull = "box(48): ハードディスクの空き容量がありません。\n不要なファイルを削除して下さい。";

class CacheEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    space_.RegisterCache(host_.cache.Get());
    // The parameter error goes to the system box, owned by the main map.
    user::SetMessageBoxHookForTesting([this](HWND owner, std::u16string_view text, std::u16string_view, UINT type) {
      host_.log.Add(std::string(owner == host_.MapWindow() ? "system box(main map, " : "system box(other, ") +
                    std::to_string(type) + "): " + kernel::Utf16ToUtf8Lossy(text));
      return IDOK;
    });
  }
  void TearDown() override { user::SetMessageBoxHookForTesting(nullptr); }

  FakeHost host_;
  CacheSpace space_{&host_};
  cache_space_test::MainThreadCalls main_{&space_};
};

enum class Event { BeforeOverflow, ParameterError, NoRoom, OtherError, LastChance };

void Fire(CacheSpace& space, Event event) {
  switch (event) {
    case Event::BeforeOverflow: space.OnBeforeOverflow(); break;
    case Event::ParameterError: space.OnError(1); break;
    case Event::NoRoom: space.OnError(6); break;
    case Event::OtherError: space.OnError(3); break;
    case Event::LastChance: space.OnLastChance(); break;
  }
}

TEST_F(CacheEventsTest, EachEventShowsWhatItsCauseAndEarlierAnswersCallFor) {
  struct Case {
    const char* name;
    LONG data_size;  // MB, of a 50 MB cache
    std::vector<Event> events;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"disk nearly full", 10, {Event::BeforeOverflow}, {kLowDisk, "fire OnBeforeOverflow", "ContinueCaching"}},
      {"cache nearly full", 45, {Event::BeforeOverflow}, {kCacheFull, "fire OnBeforeOverflow", "ContinueCaching"}},
      {"parameter error", 10, {Event::ParameterError}, {"system box(main map, 0): パラメータエラー"}},
      {"other errors", 10, {Event::OtherError}, {}},
      // No: the user is not asked again for the life of the window.
      {"no room, declined", 30, {Event::NoRoom, Event::NoRoom, Event::LastChance}, {kDiskFullOffer, kLowDiskOffer}},
      // Nothing to delete: told once, then nothing.
      {"no room, no data", 0, {Event::NoRoom, Event::NoRoom}, {kDiskFull}},
      {"last chance, declined twice", 30, {Event::LastChance, Event::LastChance}, {kLowDiskOffer, kLowDiskOffer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.cache->data_size = c.data_size;
    CacheSpace space(&host);
    user::SetMessageBoxHookForTesting([&](HWND owner, std::u16string_view text, std::u16string_view, UINT type) {
      host.log.Add(std::string(owner == host.MapWindow() ? "system box(main map, " : "system box(other, ") +
                   std::to_string(type) + "): " + kernel::Utf16ToUtf8Lossy(text));
      return IDOK;
    });
    for (Event event : c.events) Fire(space, event);
    EXPECT_EQ(host.log.Take(), c.expected);
  }
}

// The cache goes on warning (and may run out of room) while a box is up:
// those events bring no second box and change nothing, and the first box's
// answer is acted on once.
TEST_F(CacheEventsTest, EventsWhileABoxIsUpShowNoSecondBox) {
  host_.cache->data_size = 45;
  host_.box->while_shown = [&] {
    for (Event event : {Event::BeforeOverflow, Event::NoRoom, Event::LastChance}) Fire(space_, event);
  };
  space_.OnBeforeOverflow();
  EXPECT_THAT(host_.log.Take(), ElementsAre(kCacheFull, "fire OnBeforeOverflow", "ContinueCaching"));
  EXPECT_FALSE(space_.disk_full());
  // Once the box is closed, the next event asks again.
  space_.OnError(6);
  EXPECT_THAT(host_.log.Take(), ElementsAre(kDiskFullOffer));
}

// Yes deletes about 20 MB of the least recently used data, never asking for
// a negative size; the disk-full flag stays clear so a later event asks again.
TEST_F(CacheEventsTest, YesReducesTheCacheByTwentyMegabytesDownToNothing) {
  for (const auto& [data_size, target] :
       {std::pair{50, "Reduce(30, optimize)"}, std::pair{12, "Reduce(0, optimize)"}}) {
    host_.cache->data_size = data_size;
    host_.box->answers = {IDYES};
    space_.OnError(6);
    EXPECT_THAT(host_.log.Take(), ElementsAre(kDiskFullOffer, target));
    EXPECT_FALSE(space_.disk_full());
    EXPECT_FALSE(space_.deleting());
  }
  host_.box->answers = {IDYES};
  space_.OnLastChance();
  EXPECT_THAT(host_.log.Take(), ElementsAre(kLowDiskOffer, "Reduce(0, optimize)"));
}

// While the thread deletes, only the progress dialog takes input; the main
// thread still serves calls, Cancel turns the cache's next progress answer
// false, and the windows come back when the thread has ended.
TEST_F(CacheEventsTest, CancelDuringTheDeletionStopsTheCache) {
  host_.cache->data_size = 50;
  host_.box->answers = {IDYES};
  HWND other = CreateWindowExW(0, WC_STATIC, u"controller", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  std::vector<bool> answers;
  HWND dialog = 0;
  host_.cache->on_reduce = [&] {
    answers.push_back(main_.KeepGoing());
    main_.Run([&] {
      dialog = FindWindowW(WC_DIALOG, nullptr);
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(IsWindowEnabled(dialog));
      EXPECT_FALSE(IsWindowEnabled(host_.MapWindow()));
      EXPECT_FALSE(IsWindowEnabled(other));
      char16_t text[64] = {};
      GetDlgItemTextW(dialog, 202, text, 64);
      EXPECT_EQ(std::u16string(text), u"地図データ削除中");
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
      // Esc in the dialog is its Cancel.
      user::InjectKey(VK_ESCAPE, true);
      user::InjectKey(VK_ESCAPE, false);
    });
    // The cache keeps asking until it is told to stop.
    while (main_.KeepGoing()) {
    }
    main_.Run([&] {
      char16_t text[64] = {};
      GetDlgItemTextW(dialog, 202, text, 64);
      EXPECT_EQ(std::u16string(text), u"削除キャンセル中");
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
    });
    answers.push_back(false);
  };
  space_.OnError(6);
  EXPECT_THAT(answers, ElementsAre(true, false));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(host_.MapWindow()));
  EXPECT_TRUE(IsWindowEnabled(other));
  // The next deletion starts uncancelled.
  host_.box->answers = {IDYES};
  host_.cache->on_reduce = [&] { answers.push_back(main_.KeepGoing()); };
  space_.OnLastChance();
  EXPECT_EQ(answers.back(), true);
  DestroyWindow(other);
}

// Offers that arrive while a deletion runs are not made; a quit asked for
// meanwhile waits until the deletion has ended.
TEST_F(CacheEventsTest, OffersAreIgnoredAndQuitDeferredWhileDeleting) {
  host_.cache->data_size = 50;
  host_.box->answers = {IDYES, IDYES, IDYES};
  host_.cache->on_reduce = [&] {
    main_.Run([&] {
      EXPECT_TRUE(space_.deleting());
      space_.OnError(6);
      space_.OnLastChance();
      PostQuitMessage(3);
    });
    // The quit has reached the loop and been held back.
    main_.Run([] {});
  };
  space_.OnError(6);
  EXPECT_THAT(host_.log.Take(), ElementsAre(kDiskFullOffer, "Reduce(30, optimize)"));
  EXPECT_FALSE(FindWindowW(WC_DIALOG, nullptr));
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(CacheEventsTest, ProgressNeedsSomewhereToAnswer) { EXPECT_EQ(space_.OnProgress(nullptr), E_POINTER); }

}  // namespace
