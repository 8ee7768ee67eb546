// Metafile handles: the header checks on bytes from outside, reading an
// enhanced metafile's header back, and stale and mistyped handles. The bytes
// are laid out here by offset, as the file formats document them.
#include <gdi/metafile.h>
#include <gdi/objects.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Minimal enhanced and old-style metafiles are built byte by byte, turned into handles, and
// checked for what the handle calls report. Emf and Wmf return good bytes; each refusal test takes
// a fresh copy, lets one function from its table spoil it and expects a zero handle. Good bytes
// are accepted earlier in the same test, so a refusal can be put down to the spoiled field.
// Deleting comes last in each round, because the checks after it need a stale handle.
struct Bytes {
  std::vector<uint8_t> data;
  void Put(size_t offset, uint32_t v, int size) {
    // The lowest byte goes first on any host: 0x464D4520 at 40 becomes 20 45 4D 46. at() throws
    // past the end, so a wrong offset cannot write outside the vector.
    for (int i = 0; i < size; ++i) data.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  void Put16(size_t offset, uint16_t v) { Put(offset, v, 2); }
  void Put32(size_t offset, uint32_t v) { Put(offset, v, 4); }
};

// A header record of `header_size` bytes (88, 100 or 108) and an EMR_EOF record.
Bytes Emf(uint32_t header_size = 108) {
  // The vector starts zeroed, so a field not set below, such as the description length at 60,
  // reads as absent. With an 88-byte header the bytes at 88 and 92 already belong to the closing
  // record, not to a pixel format.
  Bytes b{std::vector<uint8_t>(header_size + 20)};
  b.Put32(0, 1);  // EMR_HEADER
  b.Put32(4, header_size);
  const int32_t bounds[] = {0, 0, 99, 49};
  const int32_t frame[] = {-100, 200, 2540, 1470};  // 0.01 mm
  for (int i = 0; i < 4; ++i) {
    b.Put32(8 + 4 * i, static_cast<uint32_t>(bounds[i]));
    b.Put32(24 + 4 * i, static_cast<uint32_t>(frame[i]));
  }
  b.Put32(40, 0x464D4520);  // " EMF"
  b.Put32(44, 0x10000);
  b.Put32(48, header_size + 20);  // nBytes
  b.Put32(52, 2);                 // nRecords
  b.Put16(56, 1);                 // nHandles
  b.Put32(header_size, 14);       // EMR_EOF
  b.Put32(header_size + 4, 20);
  return b;
}

// A METAHEADER of `type` and `version` followed by the closing record (3 words, function 0).
Bytes Wmf(uint16_t type = 1, uint16_t version = 0x300) {
  // Sizes in this header count 16-bit words: 9 for the header and 3 for the closing record make
  // the 12 stored at 6, which is the 24 bytes allocated here.
  Bytes b{std::vector<uint8_t>(18 + 6)};
  b.Put16(0, type);
  b.Put16(2, 9);  // header words
  b.Put16(4, version);
  b.Put32(6, 12);  // total words
  b.Put16(10, 0);  // objects
  b.Put32(12, 3);  // largest record in words
  b.Put32(18, 3);
  return b;
}

// One way to spoil good bytes.
struct Spoiled {
  const char* name;
  // A plain function pointer, so the lambdas in the tables must capture nothing.
  void (*spoil)(Bytes&);
};

// The size passed is the vector's current one, so a case that shortens the data also shortens what
// the call is told.
HENHMETAFILE MakeEmf(const Bytes& b) { return SetEnhMetaFileBits(static_cast<UINT>(b.data.size()), b.data.data()); }
HMETAFILE MakeWmf(const Bytes& b) { return SetMetaFileBitsEx(static_cast<UINT>(b.data.size()), b.data.data()); }

TEST(EnhMetafile, HeaderReadsBackAtEveryRecordSize) {
  for (uint32_t header_size : {88u, 100u, 108u}) {
    SCOPED_TRACE(header_size);
    HENHMETAFILE emf = MakeEmf(Emf(header_size));
    ASSERT_NE(emf, 0u);
    EXPECT_EQ(GetObjectType(emf), OBJ_ENHMETAFILE);
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), header_size);

    ENHMETAHEADER header;
    // The pattern shows which fields the call leaves alone. szlMicrometers starts at byte 100, so
    // only the 108-byte header reaches it.
    std::memset(&header, 0xAB, sizeof header);
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof header, &header), header_size);
    EXPECT_EQ(header.iType, EMR_HEADER);
    EXPECT_EQ(header.nSize, header_size);
    EXPECT_EQ(header.rclBounds.right, 99);
    EXPECT_EQ(header.rclFrame.left, -100);
    EXPECT_EQ(header.rclFrame.top, 200);
    EXPECT_EQ(header.rclFrame.right, 2540);
    EXPECT_EQ(header.rclFrame.bottom, 1470);
    EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(header.nBytes, header_size + 20);
    EXPECT_EQ(header.nHandles, 1);
    if (header_size < sizeof header) {
      EXPECT_EQ(header.szlMicrometers.cx, static_cast<LONG>(0xABABABAB));  // not written
    }

    // A smaller buffer takes what fits.
    ENHMETAHEADER part{};
    // Sixteen bytes end after rclBounds.top. rclFrame starts at 24 and keeps its zero, although
    // the metafile holds -100 there.
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 16, &part), 16u);
    EXPECT_EQ(part.rclBounds.left, 0);
    EXPECT_EQ(part.rclFrame.left, 0);

    // The refused call must leave the handle alive, or the proper delete after it would fail.
    EXPECT_EQ(DeleteMetaFile(emf), FALSE);  // the other kind's call refuses it
    EXPECT_EQ(DeleteEnhMetaFile(emf), TRUE);
    EXPECT_EQ(DeleteEnhMetaFile(emf), FALSE);
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), 0u);
    EXPECT_EQ(GetObjectType(emf), 0u);
  }
}

TEST(EnhMetafile, RefusesHeadersThatDoNotHold) {
  // Measured against a 108-byte header in 128 bytes. A description of 4 two-byte units at 102 ends
  // at 110, and a pixel format of 12 bytes at 100 ends at 112. In 32 bits 0x80000000 units double
  // to 0 and 0xFFFFFFFC + 8 gives 4, so sums that wrap would let both cases through.
  const Spoiled cases[] = {
      {"record type 2", [](Bytes& b) { b.Put32(0, 2); }},
      {"signature", [](Bytes& b) { b.Put32(40, 0x464D4521); }},
      {"record below 88 bytes", [](Bytes& b) { b.Put32(4, 84); }},
      {"record size not a multiple of 4", [](Bytes& b) { b.Put32(4, 106); }},
      {"record longer than the metafile", [](Bytes& b) { b.Put32(48, 100); }},
      {"metafile longer than the bytes", [](Bytes& b) { b.Put32(48, 132); }},
      {"metafile size near 4 GiB", [](Bytes& b) { b.Put32(48, 0xFFFFFFFC); }},
      {"description past the record", [](Bytes& b) { b.Put32(60, 4), b.Put32(64, 102); }},
      {"description length wraps", [](Bytes& b) { b.Put32(60, 0x80000000), b.Put32(64, 88); }},
      {"pixel format past the record", [](Bytes& b) { b.Put32(88, 12), b.Put32(92, 100); }},
      {"pixel format offset wraps", [](Bytes& b) { b.Put32(88, 8), b.Put32(92, 0xFFFFFFFC); }},
      {"truncated to 40 bytes", [](Bytes& b) { b.data.resize(40); }},
      {"no bytes", [](Bytes& b) { b.data.clear(); }},
  };
  Bytes good = Emf();
  good.Put32(60, 4);  // a description of 4 units at 88 and a pixel format of 12 bytes at 96 are fine
  // The two parts fill the record exactly: 88 + 4 * 2 = 96 and 96 + 12 = 108. An end equal to the
  // record size has to be accepted.
  good.Put32(64, 88);
  good.Put32(88, 12);
  good.Put32(92, 96);
  HENHMETAFILE emf = MakeEmf(good);
  ASSERT_NE(emf, 0u);
  DeleteEnhMetaFile(emf);
  for (const Spoiled& c : cases) {
    Bytes b = Emf();
    c.spoil(b);
    EXPECT_EQ(MakeEmf(b), 0u) << c.name;
  }
  EXPECT_EQ(SetEnhMetaFileBits(108, nullptr), 0u);
  // The first four bytes of these read as 0x00090001, not as record type 1.
  EXPECT_EQ(MakeEmf(Wmf()), 0u);
}

TEST(Metafile, AcceptsBothKindsAndVersionsAndRefusesBadHeaders) {
  for (uint16_t type : {1, 2}) {
    for (uint16_t version : {0x100, 0x300}) {
      HMETAFILE wmf = MakeWmf(Wmf(type, version));
      ASSERT_NE(wmf, 0u) << type << " " << version;
      EXPECT_EQ(GetObjectType(wmf), OBJ_METAFILE);
      EXPECT_EQ(GetEnhMetaFileHeader(wmf, 0, nullptr), 0u);
      EXPECT_EQ(DeleteEnhMetaFile(wmf), FALSE);
      EXPECT_EQ(DeleteMetaFile(wmf), TRUE);
      EXPECT_EQ(DeleteMetaFile(wmf), FALSE);
      EXPECT_EQ(GetObjectType(wmf), 0u);
    }
  }
  // The good size is 12 words: 8 is less than the 9-word header, 13 needs 26 bytes of the 24, and
  // 0xFFFFFFFF words no longer fit 32 bits once doubled to bytes. The placeable key overwrites
  // both the type and the header size.
  const Spoiled cases[] = {
      {"type 3", [](Bytes& b) { b.Put16(0, 3); }},
      {"placeable header", [](Bytes& b) { b.Put32(0, 0x9AC6CDD7); }},
      {"header of 10 words", [](Bytes& b) { b.Put16(2, 10); }},
      {"version 0x200", [](Bytes& b) { b.Put16(4, 0x200); }},
      {"size below the header", [](Bytes& b) { b.Put32(6, 8); }},
      {"size past the bytes", [](Bytes& b) { b.Put32(6, 13); }},
      {"size near 8 GiB", [](Bytes& b) { b.Put32(6, 0xFFFFFFFF); }},
      {"truncated header", [](Bytes& b) { b.data.resize(9); }},
  };
  for (const Spoiled& c : cases) {
    Bytes b = Wmf();
    c.spoil(b);
    EXPECT_EQ(MakeWmf(b), 0u) << c.name;
  }
  EXPECT_EQ(SetMetaFileBitsEx(24, nullptr), 0u);
  EXPECT_EQ(DeleteMetaFile(0), FALSE);
}

}  // namespace
