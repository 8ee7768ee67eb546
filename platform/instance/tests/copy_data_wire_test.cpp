// The hand-over's framing: what is accepted and what is refused.
#include "copy_data_wire.h"

#include <gtest/gtest.h>

#include <cstring>

namespace instance {
namespace {

// Builds just the 8 bytes before a request's payload, data then size in host byte order, so a test
// can claim a size without supplying that many bytes.
std::vector<uint8_t> Header(uint32_t data, uint32_t size) {
  std::vector<uint8_t> out(8);
  std::memcpy(out.data(), &data, 4);
  std::memcpy(out.data() + 4, &size, 4);
  return out;
}

TEST(CopyDataWireTest, RequestsRoundTripAndOnlyWholeOnesDecode) {
  const CopyData request{7, {'"', '/', 'a', ' ', 'b', '"'}};
  const auto bytes = EncodeRequest(request);
  EXPECT_EQ(DecodeRequest(bytes), request);
  EXPECT_EQ(DecodeRequest(EncodeRequest({0, {}})), (CopyData{0, {}}));

  // One byte past the declared size: with 6 payload bytes the request is 14 long, so 13 and 15
  // must both fail.
  auto longer = bytes;
  longer.push_back('x');
  const std::vector<std::vector<uint8_t>> refused = {
      {}, {1, 2, 3}, {bytes.begin(), bytes.end() - 1}, longer, Header(0, kMaxCopyData + 1),
  };
  for (const auto& candidate : refused) EXPECT_FALSE(DecodeRequest(candidate)) << candidate.size();

  // The limit is inclusive; the resize appends zeros until the payload matches the declared size.
  auto largest = Header(0, kMaxCopyData);
  largest.resize(8 + kMaxCopyData);
  EXPECT_TRUE(DecodeRequest(largest));
}

TEST(CopyDataWireTest, AnswersRoundTripAndUnknownOutcomesAreRefused) {
  // The -1 shows that a negative result keeps its sign.
  for (const Answer answer : {Answer{Outcome::kDelivered, -1}, Answer{Outcome::kNoWindow, 0}})
    EXPECT_EQ(DecodeAnswer(EncodeAnswer(answer)), answer);
  auto unknown = EncodeAnswer({});
  // Only the outcome byte changes, so length cannot cause the refusal.
  unknown[0] = 2;
  EXPECT_FALSE(DecodeAnswer(unknown));
  EXPECT_FALSE(DecodeAnswer(std::vector<uint8_t>(kAnswerSize - 1)));
}

}  // namespace
}  // namespace instance
