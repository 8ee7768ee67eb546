// The memory stream objects save themselves to: positions, the end of the
// stream, and growth past it.
#include <com/ptr.h>
#include <ole/stream.h>

#include <gtest/gtest.h>

#include <string>

namespace {

com::ComPtr<IStream> NewStream() {
  com::ComPtr<IStream> stream;
  EXPECT_EQ(ole::CreateMemoryStream(stream.ReleaseAndGetAddressOf()), S_OK);
  return stream;
}

// The position starts at zero, so the result of a refused seek says nothing about where the stream
// stands; a second call with a move of 0 from STREAM_SEEK_CUR tells that.
uint64_t SeekTo(IStream* stream, int64_t move, DWORD origin, HRESULT expected = S_OK) {
  LARGE_INTEGER offset{};
  offset.QuadPart = move;
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(offset, origin, &position), expected);
  return position.QuadPart;
}

// The text is cut to the count the stream reports, so a short read shows as a short string. Even a
// read of nothing must answer S_OK here.
std::string ReadUpTo(IStream* stream, ULONG count) {
  std::string text(count, '\0');
  ULONG read = 0;
  EXPECT_EQ(stream->Read(text.data(), count, &read), S_OK);
  text.resize(read);
  return text;
}

TEST(MemoryStreamTest, ReadsWhatWasWrittenAndStopsAtTheEnd) {
  const com::ComPtr<IStream> stream = NewStream();
  ULONG written = 0;
  ASSERT_EQ(stream->Write("overlay", 7, &written), S_OK);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(ReadUpTo(stream.Get(), 4), "");  // at the end
  EXPECT_EQ(SeekTo(stream.Get(), 0, STREAM_SEEK_SET), 0u);
  EXPECT_EQ(ReadUpTo(stream.Get(), 4), "over");
  EXPECT_EQ(ReadUpTo(stream.Get(), 100), "lay");
  // 7 - 3 = 4, then one further is 5, which leaves "ay".
  EXPECT_EQ(SeekTo(stream.Get(), -3, STREAM_SEEK_END), 4u);
  EXPECT_EQ(SeekTo(stream.Get(), 1, STREAM_SEEK_CUR), 5u);
  EXPECT_EQ(ReadUpTo(stream.Get(), 100), "ay");
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 7u);
}

TEST(MemoryStreamTest, AGapLeftBySeekingPastTheEndReadsAsZerosAndNoSeekGoesBeforeTheStart) {
  const com::ComPtr<IStream> stream = NewStream();
  SeekTo(stream.Get(), 3, STREAM_SEEK_SET);
  ASSERT_EQ(stream->Write("x", 1, nullptr), S_OK);
  SeekTo(stream.Get(), 0, STREAM_SEEK_SET);
  // The length 4 is given because the literal starts with a zero byte and would otherwise make an
  // empty string.
  EXPECT_EQ(ReadUpTo(stream.Get(), 10), std::string("\0\0\0x", 4));
  SeekTo(stream.Get(), -5, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION);
  // 7 is none of the three origins, which are 0, 1 and 2.
  SeekTo(stream.Get(), 0, 7, STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(stream.Get(), 0, STREAM_SEEK_CUR), 4u);  // unchanged by the refused seeks
}

}  // namespace
