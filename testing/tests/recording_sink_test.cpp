/*
 * Checks the sink by calling it directly, without a connection point: first its identity, then one
 * recorded event.
 */
#include <zn_testing/recording_sink.h>

#include <com/connection_point.h>
#include <gtest/gtest.h>

namespace {

constexpr IID kEvents{0x44444444, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

TEST(RecordingSink, IsAcceptedForItsEventInterfaceAndRecordsArgumentsInOrder) {
  auto sink = com::Make<zn_testing::RecordingSink>(kEvents);
  void* as_events = nullptr;
  ASSERT_EQ(sink->QueryInterface(kEvents, &as_events), S_OK);
  // QueryInterface added a reference for as_events; giving it back leaves sink as the owner.
  static_cast<IUnknown*>(as_events)->Release();

  // Two arguments as an event source sends them: last first.
  zn_testing::ScriptValue args[] = {zn_testing::ScriptValue(u"second"), zn_testing::ScriptValue(7)};
  // The raw copies borrow the string from args, which therefore has to live until Invoke returns.
  VARIANT raw[] = {args[0].value(), args[1].value()};
  DISPPARAMS params{raw, nullptr, 2, 0};
  EXPECT_EQ(sink->Invoke(3, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(sink->events().size(), 1u);
  EXPECT_EQ(sink->events()[0].dispid, 3);
  ASSERT_EQ(sink->events()[0].args.size(), 2u);
  // The 7 was last in raw, at index 1, so it is recorded first.
  EXPECT_EQ(sink->events()[0].args[0].AsInt(), 7);
  EXPECT_EQ(sink->events()[0].args[1].AsText(), u"second");
}

}  // namespace
