// The map access object over scripted providers: which provider is asked,
// what reaches the caller, and how requests keep apart.
#include "fake_provider.h"
#include "map_access_ctrl.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using access_test::FakeProvider;
using access_test::RecordingConsumer;
using fenric_access::MapAccessCtrl;
using Calls = std::vector<std::string>;

// The two providers are declared before access because members are initialised in declaration
// order and its constructor takes both, the local one first.
struct Fixture {
  com::ComPtr<FakeProvider> local = com::Make<FakeProvider>("local");
  com::ComPtr<FakeProvider> vector = com::Make<FakeProvider>("vector");
  com::ComPtr<MapAccessCtrl> access = com::Make<MapAccessCtrl>(local, vector);
  com::ComPtr<RecordingConsumer> consumer = com::Make<RecordingConsumer>();
};

enum class Kind { kUnit, kMask, kFind };

// One row of the table: what each provider is scripted to do, and what the consumer must have
// recorded, in order, once the request returns.
struct Case {
  const char* name;
  Kind kind;
  const char* local;
  // A VARIANT_BOOL and not a bool, so that a row can pass 1, which is neither VARIANT_TRUE (-1)
  // nor VARIANT_FALSE (0).
  VARIANT_BOOL network;
  const char* vector;
  Calls expected;
  // Kept apart from expected because the calls alone cannot tell: a local status 0 gives "complete
  // 9 local 0" both with the network off and with a vector provider that stays silent.
  bool vector_asked;
};

TEST(MapAccess, AnswersFromBothProviders) {
  constexpr VARIANT_BOOL kOn = VARIANT_TRUE, kOff = VARIANT_FALSE;
  // The unit rows show how two answers are joined. A vector status of 0 or 1 brings the vector
  // picture with it, while -1 keeps the local picture but takes over the status, giving "local
  // -1". A vector error reaches the caller only when the local provider had nothing. Masks are
  // joined bit by bit, so 0x0300 and 0x3000 give 0x3300, and a local 0xFFFF leaves nothing to ask
  // for.
  const Case cases[] = {
      // Units.
      {"complete locally", Kind::kUnit, "start; complete 1", kOn, "", {"start 9", "complete 9 local 1"}, false},
      {"partial, no network", Kind::kUnit, "start; complete 0", kOff, "", {"start 9", "complete 9 local 0"}, false},
      {"network 1 is not allowed", Kind::kUnit, "complete 0", 1, "", {"complete 9 local 0"}, false},
      {"partial, server has it",
       Kind::kUnit,
       "start; complete 0",
       kOn,
       "start; complete 1",
       {"start 9", "complete 9 vector 1"},
       true},
      {"partial, server no data",
       Kind::kUnit,
       "start; complete 0",
       kOn,
       "start; error 0x80000000",
       {"start 9", "complete 9 local 0"},
       true},
      {"partial, server fails", Kind::kUnit, "complete 0", kOn, "error 0x80004005", {"complete 9 local 0"}, true},
      {"partial, server answers -1", Kind::kUnit, "complete 0", kOn, "complete -1", {"complete 9 local -1"}, true},
      {"nothing local, server no data",
       Kind::kUnit,
       "start; complete -1",
       kOn,
       "start; error 0x80000000",
       {"start 9", "error 9 0x80000000"},
       true},
      {"nothing local, no network", Kind::kUnit, "complete -1", kOff, "", {"complete 9 none -1"}, false},
      {"local error, no network", Kind::kUnit, "error 0x80004005", kOff, "", {"error 9 0x80004005"}, false},
      {"local error, server partial",
       Kind::kUnit,
       "error 0x80004005",
       kOn,
       "complete 0",
       {"complete 9 vector 0"},
       true},
      {"server silent", Kind::kUnit, "complete 0", kOn, "", {"complete 9 local 0"}, true},
      {"an unknown status is no answer", Kind::kUnit, "complete 0", kOn, "complete 2", {"complete 9 local 0"}, true},
      // Scale masks.
      {"union", Kind::kMask, "mask 0x0300", kOn, "mask 0x3000", {"mask 9 0x3300"}, true},
      {"every display scale locally", Kind::kMask, "mask 0xFFFF", kOn, "", {"mask 9 0xFFFF"}, false},
      {"local only", Kind::kMask, "mask 0x0300", kOff, "", {"mask 9 0x300"}, false},
      {"local error, server mask", Kind::kMask, "mask error 0", kOn, "mask 0x3000", {"mask 9 0x3000"}, true},
      {"server fails, local mask", Kind::kMask, "mask 0x0300", kOn, "mask error 5", {"mask 9 0x300"}, true},
      {"server fails, no local mask", Kind::kMask, "mask 0", kOn, "mask error 5", {"mask error 9 0x5"}, true},
      {"local error, no network", Kind::kMask, "mask error 0", kOff, "", {"mask error 9 0x0"}, false},
      // Find-unit; the vector map object refuses it.
      {"complete locally", Kind::kFind, "find 1", kOn, "", {"find 9 1"}, false},
      {"partial, server refuses", Kind::kFind, "find 0", kOn, "refuse", {"find 9 0"}, true},
      {"nothing, server refuses", Kind::kFind, "find -1", kOn, "refuse", {"find 9 -1"}, true},
      {"local error, server refuses", Kind::kFind, "find error 5", kOn, "refuse", {"find error 9 0x5"}, true},
      {"partial, server none", Kind::kFind, "find 0", kOn, "find -1", {"find 9 0"}, true},
      {"nothing, server complete", Kind::kFind, "find -1", kOn, "find 1", {"find 9 1"}, true},
      {"partial, server fails", Kind::kFind, "find 0", kOn, "find error 5", {"find 9 0"}, true},
      {"nothing, server fails", Kind::kFind, "find -1", kOn, "find error 5", {"find error 9 0x5"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row restarts the identifiers of both providers and empties the
    // recorded calls; the checks for identifier 1 below depend on that.
    Fixture f;
    f.local->script = c.local;
    f.vector->script = c.vector;
    ASSERT_EQ(f.access->put_NetworkConnect(c.network), S_OK);
    // Starts as a failure, so a kind that the switch does not handle fails the check below.
    HRESULT hr = E_FAIL;
    switch (c.kind) {
      case Kind::kUnit: hr = f.access->RequestUnit(9, 0x1A800, 0x4400, 25000, f.consumer.Get()); break;
      // The scale mask is asked for by position and not by unit number: the same unit numbers
      // times 900 and 600, here 97,689,600 and 10,444,800.
      case Kind::kMask: hr = f.access->RequestScaleMask(9, 0x1A800 * 900, 0x4400 * 600, f.consumer.Get()); break;
      case Kind::kFind: hr = f.access->RequestFindUnit(9, 0x1A800, 0x4400, 25000, f.consumer.Get()); break;
    }
    // S_OK is expected of the rows that end in an error too, since the failure of a provider is
    // reported through the consumer and not through the return value.
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(f.consumer->Calls(), c.expected);
    // The caller's 9 stays on the caller's side; the provider works under its own first number.
    // The single element also shows that it was asked once.
    EXPECT_EQ(f.local->ids, std::vector<LONG>{1});
    EXPECT_EQ(f.vector->ids, c.vector_asked ? std::vector<LONG>{1} : std::vector<LONG>{});
  }
}

// Both providers count from 1. A local answer arriving late for its
// identifier, while the vector provider works on the same number, reaches
// nothing.
TEST(MapAccess, AnswersAreMatchedByProviderAndIdentifier) {
  Fixture f;
  f.access->put_NetworkConnect(VARIANT_TRUE);
  f.local->script = "complete 0";
  f.vector->script = "error 0x80000000";
  // Runs while the vector request is under way, through the callback the local provider was given
  // earlier. Matched by number alone, the error 5 or the status -1 would pass for the vector
  // provider's answer to its own request 1 and change the result.
  f.vector->during_request = [&] {
    f.local->last_callback->OnErrorRequestUnit(1, 5);
    f.local->last_callback->OnCompleteRequestUnit(1, nullptr, -1);
  };
  f.access->RequestUnit(9, 0, 0, 25000, f.consumer.Get());
  EXPECT_EQ(f.consumer->Calls(), Calls{"complete 9 local 0"});
  // A mask answer quoting a unit request's identifier is not the unit's.
  f.vector->script = "complete 1";
  // This is the second request to each provider, so 2 is the right number and the vector provider
  // the right sender; just the kind of answer is wrong.
  f.vector->during_request = [&] { f.vector->last_callback->OnResultScaleMask(2, 0x3000); };
  f.access->RequestUnit(10, 0, 0, 25000, f.consumer.Get());
  EXPECT_EQ(f.consumer->Calls(), (Calls{"complete 9 local 0", "complete 10 vector 1"}));
}

// A caller that asks again from inside a callback gets both answers right.
TEST(MapAccess, ARequestFromInsideACallbackKeepsItsOwnAnswers) {
  Fixture f;
  f.access->put_NetworkConnect(VARIANT_TRUE);
  f.local->script = "start; complete 0";
  f.vector->script = "complete -1";
  // Called in the middle of the outer RequestUnit, before the vector provider has been asked for
  // the unit.
  f.consumer->on_start = [&](LONG id) {
    if (id != 1) return;
    f.local->script = "mask 0x0300";
    f.vector->script = "mask 0x3000";
    // Answered in full before this callback returns, which is why "mask 2" is expected ahead of
    // "complete 1".
    f.access->RequestScaleMask(2, 0, 0, f.consumer.Get());
    // The outer request has yet to ask the vector provider, so its script is put back. The local
    // script can stay changed, because the outer local request is already running.
    f.vector->script = "complete -1";
  };
  f.access->RequestUnit(1, 0, 0, 25000, f.consumer.Get());
  EXPECT_EQ(f.consumer->Calls(), (Calls{"start 1", "mask 2 0x3300", "complete 1 local -1"}));
}

// The plot worker asks for units while another thread asks for scale masks:
// each caller gets the answers of its own requests.
TEST(MapAccess, RequestsFromTwoThreadsKeepApart) {
  Fixture f;
  f.access->put_NetworkConnect(VARIANT_TRUE);
  // The fakes answer by the kind of request, so both threads share a script.
  f.local->script = "complete 0; mask 0x0300";
  f.vector->script = "complete 1; mask 0x3000";
  // A consumer for each thread, so an answer sent to the wrong caller shows up as an extra call in
  // one list and a gap in the other.
  auto units = com::Make<RecordingConsumer>();
  auto masks = com::Make<RecordingConsumer>();
  constexpr int kRequests = 200;
  std::thread unit_thread([&] {
    // Both threads use the caller numbers 1 to 200, so these numbers cannot tell the requests
    // apart inside the access object.
    for (int i = 1; i <= kRequests; ++i) f.access->RequestUnit(i, 0, 0, 25000, units.Get());
  });
  for (int i = 1; i <= kRequests; ++i) f.access->RequestScaleMask(i, 0, 0, masks.Get());
  // The unit list is complete, and free of a second writer, only after the join.
  unit_thread.join();
  Calls expected_units, expected_masks;
  for (int i = 1; i <= kRequests; ++i) {
    expected_units.push_back("complete " + std::to_string(i) + " vector 1");
    expected_masks.push_back("mask " + std::to_string(i) + " 0x3300");
  }
  EXPECT_EQ(units->Calls(), expected_units);
  EXPECT_EQ(masks->Calls(), expected_masks);
}

TEST(MapAccess, InterfaceBasics) {
  Fixture f;
  LONG id = 0;
  for (LONG expected : {1, 2}) {
    ASSERT_EQ(f.access->GetRequestId(&id), S_OK);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(f.access->GetRequestId(nullptr), E_POINTER);
  EXPECT_EQ(f.access->RequestUnit(1, 0, 0, 25000, nullptr), E_POINTER);
  EXPECT_EQ(f.access->RequestScaleMask(1, 0, 0, nullptr), E_POINTER);
  EXPECT_EQ(f.access->RequestFindUnit(1, 0, 0, 25000, nullptr), E_POINTER);
  // A missing consumer is refused before a provider is asked.
  EXPECT_TRUE(f.local->ids.empty());
  EXPECT_EQ(f.access->CancelUnit(1, f.consumer.Get()), E_NOTIMPL);
  EXPECT_EQ(f.access->CancelScaleMask(1, f.consumer.Get()), E_NOTIMPL);
  EXPECT_EQ(f.access->CancelFindUnit(1, f.consumer.Get()), E_NOTIMPL);
  BSTR message = nullptr;
  EXPECT_EQ(f.access->GetErrorMessage(0, &message), E_NOTIMPL);
  // The pointer is checked first, even though the method is not implemented.
  EXPECT_EQ(f.access->GetErrorMessage(0, nullptr), E_POINTER);

  // Starts at a value the getter must overwrite, which proves that the network is off by default.
  VARIANT_BOOL network = 1;
  EXPECT_EQ(f.access->get_NetworkConnect(&network), S_OK);
  EXPECT_EQ(network, VARIANT_FALSE);
  EXPECT_EQ(f.access->put_NetworkConnect(1), S_OK);
  EXPECT_EQ(f.access->get_NetworkConnect(&network), S_OK);
  // The value is handed back as it was put, not turned into VARIANT_TRUE, although a 1 does not
  // let requests reach the vector provider.
  EXPECT_EQ(network, 1);
  EXPECT_EQ(f.access->get_NetworkConnect(nullptr), E_POINTER);

  // Refresh is the local provider's.
  f.local->refresh_result = S_FALSE;
  EXPECT_EQ(f.access->Refresh(), S_FALSE);
  EXPECT_EQ(f.local->refreshes, 1);
  EXPECT_EQ(f.vector->refreshes, 0);

  // The sites are the providers themselves.
  com::ComPtr<IMapRequest> site;
  ASSERT_EQ(f.access->GetKRTSite(IMapRequest::iid, site.ReleaseAndGetVoidAddress()), S_OK);
  // The cast picks the provider's IMapRequest pointer, so that both sides compare the same
  // interface of the object.
  EXPECT_EQ(site.Get(), static_cast<IMapRequest*>(f.local.Get()));
  ASSERT_EQ(f.access->GetVectorSite(IMapRequest::iid, site.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(site.Get(), static_cast<IMapRequest*>(f.vector.Get()));
  EXPECT_EQ(f.access->GetVectorSite(IMapPlotCtrl::iid, site.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
  EXPECT_EQ(f.access->GetKRTSite(IMapRequest::iid, nullptr), E_POINTER);
  // Not null beforehand, so the check below shows that the out pointer is cleared even on failure.
  void* gif = &f;
  EXPECT_EQ(f.access->GetGifSite(IMapRequest::iid, &gif), E_NOTIMPL);
  EXPECT_EQ(gif, nullptr);
}

// A status picture is passed on at either stage; the vector provider's start
// is not.
TEST(MapAccess, StatusPicturesPassOnAndOnlyTheLocalStart) {
  Fixture f;
  f.access->put_NetworkConnect(VARIANT_TRUE);
  f.local->script = "start; complete 0";
  f.vector->script = "start; complete 1";
  // Both providers report under their own number 1, and the caller must see its 4 in each case.
  f.local->during_request = [&] { f.local->last_callback->OnStatusRequestUnit(1, nullptr, 0); };
  f.vector->during_request = [&] { f.vector->last_callback->OnStatusRequestUnit(1, nullptr, 0); };
  f.access->RequestUnit(4, 0, 0, 25000, f.consumer.Get());
  EXPECT_EQ(f.consumer->Calls(), (Calls{"start 4", "status 4 none 0", "status 4 none 0", "complete 4 vector 1"}));
}

}  // namespace
