// The picture object as its users reach it: created by class identifier
// through the build tree's registry, initialised with a picture description,
// read through IPicture, watched through property-notify sinks.
#include <VLRSTDOLE/VLRSTDOLE.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <gdi/gdi.h>
#include <gdi/metafile.h>
#include <gdi/scoped.h>
#include <ole/persist.h>
#include <ole/property_notify.h>
#include <registry/registry.h>

#include <gtest/gtest.h>
#include <zn_testing/gdi_handles.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using zn_testing::BitmapAlive;
using zn_testing::IconAlive;
using zn_testing::MakeRgbSection;

// Reports a failed creation with EXPECT rather than ASSERT, because gtest's ASSERT macros need a
// function returning void. A caller therefore goes on with a null pointer after a failure.
com::ComPtr<IInitPicture> CreatePicture() {
  com::ComPtr<IInitPicture> init;
  EXPECT_EQ(CoCreateInstance(CLSID_OlePicture, nullptr, CLSCTX_INPROC_SERVER, IInitPicture::iid,
                             init.ReleaseAndGetVoidAddress()),
            S_OK);
  return init;
}

// The result is a second reference on the same object as init, so the picture lives until both
// pointers are dropped. The ownership tests rely on this. init must not be null.
com::ComPtr<IPicture> AsPicture(const com::ComPtr<IInitPicture>& init) {
  com::ComPtr<IPicture> picture;
  EXPECT_EQ(init->QueryInterface(IPicture::iid, picture.ReleaseAndGetVoidAddress()), S_OK);
  return picture;
}

// An icon of `width` x `height` whose mask rows (top-down, padded to 2 bytes)
// are `mask` and whose colour image is `colors` (COLORREFs, top-down), or
// opaque black when `colors` is empty.
HICON MakeIcon(int width, int height, const std::vector<uint8_t>& mask = {}, const std::vector<COLORREF>& colors = {}) {
  std::vector<uint8_t> mask_bits = mask;
  // A row takes (width + 15) / 16 * 2 bytes: 2 for a 2-pixel row, 4 for a 32-pixel row. Growing
  // the vector fills it with zeros, and a zero mask bit is opaque, so an empty mask gives a wholly
  // opaque icon.
  mask_bits.resize(static_cast<size_t>((width + 15) / 16) * 2 * static_cast<size_t>(height));
  const gdi::ScopedObject mask_bitmap(CreateBitmap(width, height, 1, 1, mask_bits.data()));
  void* bits = nullptr;
  const gdi::ScopedObject color_bitmap(MakeRgbSection(width, height, &bits));
  // Rows of a 24-bit section are padded to 4 bytes: 2 pixels take 6 bytes and become 8, 32 pixels
  // take 96 and stay 96.
  const int stride = (width * 3 + 3) / 4 * 4;
  // colors may hold at most width * height entries; a further one would give a y beyond the last
  // row and an address outside the section.
  for (size_t i = 0; i < colors.size(); ++i) {
    const int x = static_cast<int>(i) % width;
    const int y = static_cast<int>(i) / width;
    // The section is stored bottom-up while colors runs top-down, so row y lies at height - 1 - y.
    uint8_t* pixel = static_cast<uint8_t*>(bits) + (height - 1 - y) * stride + 3 * x;
    // A COLORREF keeps red in its low byte and the section stores blue first, so RGB(255, 0, 0)
    // becomes the bytes 0, 0, 255.
    pixel[0] = static_cast<uint8_t>(colors[i] >> 16);
    pixel[1] = static_cast<uint8_t>(colors[i] >> 8);
    pixel[2] = static_cast<uint8_t>(colors[i]);
  }
  // TRUE asks for an icon rather than a cursor, and the two zeros are the hotspot, which an icon
  // does not use. CreateIconIndirect copies both bitmaps, so the scoped originals can be deleted
  // on return.
  const ICONINFO info{TRUE, 0, 0, mask_bitmap.get(), color_bitmap.get()};
  return CreateIconIndirect(&info);
}

// An enhanced metafile of a header record alone, with `frame` in 0.01 mm.
HENHMETAFILE MakeEnhMetafile(RECTL frame) {
  ENHMETAHEADER header{};
  header.iType = EMR_HEADER;
  header.nSize = sizeof header;
  header.rclFrame = frame;
  header.dSignature = ENHMETA_SIGNATURE;
  // The byte and record counts describe this one record, since nothing follows the header.
  header.nBytes = sizeof header;
  header.nRecords = 1;
  return SetEnhMetaFileBits(sizeof header, reinterpret_cast<const BYTE*>(&header));
}

// Asking for the size with no buffer gives 0 for a handle that no longer exists.
// DescribeEnhMetafile starts with the same query.
bool EnhMetafileAlive(OLE_HANDLE metafile) { return GetEnhMetaFileHeader(metafile, 0, nullptr) != 0; }

// A Windows metafile of its header alone.
HMETAFILE MakeMetafile() {
  const uint8_t header[18] = {1, 0, 9, 0, 0, 3, 9, 0, 0, 0};
  return SetMetaFileBitsEx(sizeof header, header);
}

// A deleted handle has no object type, so the comparison fails for it.
bool MetafileAlive(OLE_HANDLE metafile) { return GetObjectType(metafile) == OBJ_METAFILE; }

// The empty braces zero the handle union, so a description used as it stands carries handle 0.
// Tests that need a wrong size or type overwrite the fields afterwards.
PICTDESC Desc(SHORT type) { return PICTDESC{sizeof(PICTDESC), static_cast<UINT>(type), {}}; }

PICTDESC BitmapDesc(HBITMAP bitmap, HPALETTE palette = 0) {
  PICTDESC desc = Desc(PICTYPE_BITMAP);
  desc.bmp.hbitmap = bitmap;
  desc.bmp.hpal = palette;
  return desc;
}

PICTDESC IconDesc(HICON icon) {
  PICTDESC desc = Desc(PICTYPE_ICON);
  desc.icon.hicon = icon;
  return desc;
}

PICTDESC EnhMetafileDesc(HENHMETAFILE metafile) {
  PICTDESC desc = Desc(PICTYPE_ENHMETAFILE);
  desc.emf.hemf = metafile;
  return desc;
}

PICTDESC MetafileDesc(HMETAFILE metafile, LONG width, LONG height) {
  PICTDESC desc = Desc(PICTYPE_METAFILE);
  // The extents matter here as for no other kind: DescribeHandle passes them on as the picture's
  // size without asking the drawing layer.
  desc.wmf = {metafile, width, height};
  return desc;
}

// A picture made by class identifier and given `bitmap`.
com::ComPtr<IInitPicture> PictureOf(HBITMAP bitmap, LONG own, HPALETTE palette = 0) {
  auto init = CreatePicture();
  PICTDESC desc = BitmapDesc(bitmap, palette);
  EXPECT_EQ(init->Init(&desc, own), S_OK);
  return init;
}

// Fields start at zero, so a getter that fails without writing leaves a known value besides its
// failed expectation.
struct Observed {
  SHORT type = 0;
  OLE_HANDLE handle = 0;
  LONG width = 0;
  LONG height = 0;
  DWORD attributes = 0;
};

Observed Observe(IPicture& picture) {
  Observed o;
  EXPECT_EQ(picture.get_Type(&o.type), S_OK);
  EXPECT_EQ(picture.get_Handle(&o.handle), S_OK);
  EXPECT_EQ(picture.get_Width(&o.width), S_OK);
  EXPECT_EQ(picture.get_Height(&o.height), S_OK);
  EXPECT_EQ(picture.get_Attributes(&o.attributes), S_OK);
  return o;
}

TEST(OlePicture, RegisteredByProgIdWithThreadingModelBoth) {
  // Both the plain and the numbered program identifier must lead to the same class.
  for (const char16_t* progid : {u"Vlr.Geodeck.Core.OlePicture", u"Vlr.Geodeck.Core.OlePicture.6"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OlePicture);
  }
  HKEY key = nullptr;
  // ASSERT stops the test here, because the calls below need an open key.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{7E46B3D7-D546-427D-B534-8A7413DC4F07}\\InprocServer32", 0,
                         KEY_READ, &key),
            0);
  // size goes in as the buffer's capacity. The zeroed buffer keeps a short value such as "Both"
  // terminated even if the stored data lacks its terminator.
  char model[16] = {};
  DWORD size = sizeof model;
  EXPECT_EQ(RegQueryValueEx(key, "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(model), &size), 0);
  EXPECT_STREQ(model, "Both");
  RegCloseKey(key);
}

// The class derives from IPersistStreamInit, yet a query for it or for IPersistStream must fail.
// The table pins the refusals as well as the answers.
TEST(OlePicture, AnswersExactlyItsInterfaces) {
  auto init = CreatePicture();
  ASSERT_TRUE(init);
  struct Case {
    const char* name;
    const IID& iid;
    HRESULT hr;
  };
  const Case cases[] = {
      {"IUnknown", IUnknown::iid, S_OK},
      {"IInitPicture", IInitPicture::iid, S_OK},
      {"IPersist", IPersist::iid, S_OK},
      {"IPicture", IPicture::iid, S_OK},
      {"IConnectionPointContainer", IConnectionPointContainer::iid, S_OK},
      {"IDispatch", IDispatch::iid, E_NOINTERFACE},
      {"IPictureDisp", IPictureDisp::iid, E_NOINTERFACE},
      {"IPersistStream", IPersistStream::iid, E_NOINTERFACE},
      {"IPersistStreamInit", IPersistStreamInit::iid, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    com::ComPtr<IUnknown> out;
    // Any interface may be held as IUnknown, because every COM interface begins with its slots. A
    // refused query must also leave the pointer null, which the next line checks.
    EXPECT_EQ(init->QueryInterface(c.iid, out.ReleaseAndGetVoidAddress()), c.hr) << c.name;
    EXPECT_EQ(out != nullptr, c.hr == S_OK) << c.name;
  }
  com::ComPtr<IPersist> persist;
  ASSERT_EQ(init->QueryInterface(IPersist::iid, persist.ReleaseAndGetVoidAddress()), S_OK);
  CLSID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_OlePicture);
  // The persistence slots have the stream-initialisation layout behind IPersist.
  auto* slots = static_cast<IPersistStreamInit*>(persist.Get());
  // A new picture is clean, hence S_FALSE. The three slots below answer E_NOTIMPL even for null
  // arguments, not E_POINTER.
  EXPECT_EQ(slots->IsDirty(), S_FALSE);
  EXPECT_EQ(slots->Load(nullptr), E_NOTIMPL);
  EXPECT_EQ(slots->Save(nullptr, TRUE), E_NOTIMPL);
  EXPECT_EQ(slots->GetSizeMax(nullptr), E_NOTIMPL);
}

// One picture serves all the cases, so anything a refused Init left behind would show in the
// observations that follow.
TEST(OlePicture, RefusedDescriptionsChangeNothing) {
  auto init = CreatePicture();
  auto picture = AsPicture(init);
  const gdi::ScopedObject bitmap(MakeRgbSection(8, 8));  // never taken
  struct Case {
    const char* name;
    UINT size;
    UINT type;
    HRESULT hr;
  };
  const Case cases[] = {
      {"size 16", 16, static_cast<UINT>(PICTYPE_BITMAP), E_FAIL},
      {"size 24", 24, static_cast<UINT>(PICTYPE_BITMAP), E_FAIL},
      {"type 5", sizeof(PICTDESC), 5, E_FAIL},
      {"type -1", sizeof(PICTDESC), 0xFFFFFFFFu, E_FAIL},
  };
  for (const Case& c : cases) {
    // Each case starts from a good bitmap description and spoils one field, so the refusal can
    // come from that field alone.
    PICTDESC desc = BitmapDesc(bitmap.get());
    desc.cbSizeofstruct = c.size;
    // As a SHORT, 0xFFFFFFFF is -1, the value of PICTYPE_UNINITIALIZED: a state the picture can be
    // in, but not one that Init accepts.
    desc.picType = c.type;
    EXPECT_EQ(init->Init(&desc, TRUE), c.hr) << c.name;
    Observed o = Observe(*picture);
    EXPECT_EQ(o.type, PICTYPE_UNINITIALIZED) << c.name;
    EXPECT_EQ(o.handle, 0u) << c.name;
    EXPECT_EQ(o.attributes, PICTURE_SCALABLE) << c.name;
  }
  EXPECT_EQ(init->Init(nullptr, TRUE), E_POINTER);
  // Starting from FALSE shows that the TRUE checked below was written by the picture, whose
  // default is to keep the original format.
  BOOL keep = FALSE;
  EXPECT_EQ(picture->get_KeepOriginalFormat(&keep), S_OK);
  EXPECT_EQ(keep, TRUE);
  EXPECT_EQ(picture->get_Type(nullptr), E_POINTER);
  // Every refused Init asked for ownership. Dropping both references destroys the picture, and the
  // bitmap outliving it shows that no ownership was recorded.
  picture = nullptr;
  init = nullptr;
  EXPECT_TRUE(BitmapAlive(bitmap.get()));
}

// A new handle of one kind in a picture description.
struct Made {
  // The handle is kept beside the description because its place in the union differs by kind.
  PICTDESC desc;
  OLE_HANDLE handle;
};

TEST(OlePicture, EveryKindsSizeRenderingAndOwnershipAtTheLastRelease) {
  constexpr DWORD kTransparent = PICTURE_SCALABLE | PICTURE_TRANSPARENT;
  // make builds a fresh handle for each run, alive tells whether it still exists, and free
  // disposes of it when the picture was not the owner.
  struct Kind {
    const char* name;
    Made (*make)();
    bool (*alive)(OLE_HANDLE);
    BOOL (*free)(uint32_t);
    SHORT type;
    LONG width, height;  // HIMETRIC
    OLE_HANDLE palette;
    DWORD attributes;
    HRESULT render;
  };
  // Bitmap and icon sizes are pixels * 2540 / 96, rounded: 320 gives 8466.7 and so 8467, 240 gives
  // 6350, 32 gives 847 and 16 gives 423. The enhanced metafile's size comes from its frame, 2540 -
  // (-100) = 2640 by 1470 - 200 = 1270, and the metafile's from its description.
  const Kind kinds[] = {
      {"bitmap",
       [] {
         HBITMAP b = MakeRgbSection(320, 240);
         return Made{BitmapDesc(b, 42), b};
       },
       BitmapAlive, DeleteObject, PICTYPE_BITMAP, 8467, 6350, 42, PICTURE_SCALABLE, E_FAIL},
      {"icon",
       [] {
         HICON i = MakeIcon(32, 16);
         return Made{IconDesc(i), i};
       },
       IconAlive, DestroyIcon, PICTYPE_ICON, 847, 423, 0, kTransparent, S_OK},
      {"enhanced metafile",
       [] {
         HENHMETAFILE e = MakeEnhMetafile({-100, 200, 2540, 1470});
         return Made{EnhMetafileDesc(e), e};
       },
       EnhMetafileAlive, DeleteEnhMetaFile, PICTYPE_ENHMETAFILE, 2640, 1270, 0, kTransparent, E_FAIL},
      {"metafile",
       [] {
         HMETAFILE m = MakeMetafile();
         return Made{MetafileDesc(m, 1000, 500), m};
       },
       MetafileAlive, DeleteMetaFile, PICTYPE_METAFILE, 1000, 500, 0, kTransparent, S_OK},
  };
  const gdi::ScopedObject target(MakeRgbSection(4, 4));
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  // The order of these three declarations matters. They are destroyed in reverse, so the bitmap is
  // out of the device context before it is deleted; GDI does not delete a selected bitmap.
  const gdi::ScopedSelection selected(dc.get(), target.get());
  for (const Kind& k : kinds) {
    for (LONG own : {TRUE, FALSE}) {
      SCOPED_TRACE(std::string(k.name) + (own ? " owned" : " not owned"));
      Made made = k.make();
      ASSERT_NE(made.handle, 0u);
      auto init = CreatePicture();
      ASSERT_EQ(init->Init(&made.desc, own), S_OK);
      auto picture = AsPicture(init);
      Observed o = Observe(*picture);
      EXPECT_EQ(o.type, k.type);
      EXPECT_EQ(o.handle, made.handle);
      EXPECT_EQ(o.width, k.width);
      EXPECT_EQ(o.height, k.height);
      EXPECT_EQ(o.attributes, k.attributes);
      OLE_HANDLE palette = 0;
      picture->get_hPal(&palette);
      EXPECT_EQ(palette, k.palette);
      // The device context is valid, so E_FAIL for the bitmap and the enhanced metafile is the
      // answer for those kinds, not the result of a bad target. The source extent of 106 is 4
      // pixels in HIMETRIC.
      EXPECT_EQ(picture->Render(dc.get(), 0, 0, 4, 4, 0, 0, 106, 106, nullptr), k.render);
      // init and picture are two references to one object. Dropping the first must leave the
      // handle alone, and dropping the second runs the destructor, which frees the handle only if
      // it is owned.
      init = nullptr;
      EXPECT_TRUE(k.alive(made.handle));  // a reference is still held
      picture = nullptr;
      EXPECT_EQ(k.alive(made.handle), !own);
      // An unowned handle is still the test's, and each kind needs its own function to free it.
      if (!own) k.free(made.handle);
    }
  }
}

// The mask byte 0x40 is 01000000 in binary and the leftmost pixel is the top bit, so pixel 0 is
// opaque and pixel 1 transparent.
TEST(OlePicture, IconsRenderMaskThenImageAtTheGivenPlaceAndSize) {
  // 2x1: opaque red, then transparent (mask 1, black image), stretched to 4x2 at (1, 0).
  HICON icon = MakeIcon(2, 1, {0x40, 0x00}, {RGB(255, 0, 0), RGB(0, 0, 0)});
  auto init = CreatePicture();
  PICTDESC desc = IconDesc(icon);
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);
  auto picture = AsPicture(init);
  void* bits = nullptr;
  const gdi::ScopedObject target(MakeRgbSection(6, 2, &bits));
  std::memset(bits, 0xFF, 2 * 20);  // white; rows of 18 bytes padded to 20
  const gdi::ScopedDC dc(CreateCompatibleDC(0));
  const gdi::ScopedSelection selected(dc.get(), target.get());
  ASSERT_EQ(picture->Render(dc.get(), 1, 0, 4, 2, 0, 0, 53, 26, nullptr), S_OK);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 6; ++x) {
      const uint8_t* pixel = static_cast<uint8_t*>(bits) + row * 20 + 3 * x;
      // Stretching 2 pixels over 4 columns from x = 1 puts the red one on columns 1 and 2 and the
      // transparent one on 3 and 4. Where the mask is 0 the white is cleared and the image
      // supplies red; where it is 1 the white stays and the black image adds nothing. Columns 0
      // and 5 lie outside the target.
      const COLORREF expected = x == 1 || x == 2 ? RGB(255, 0, 0) : RGB(255, 255, 255);
      EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), expected) << x << "," << row;
    }
  }
  EXPECT_EQ(picture->Render(0, 0, 0, 4, 2, 0, 0, 53, 26, nullptr), E_FAIL);  // no device context
}

// Init succeeds even when DescribeHandle returns nullopt: it records the type but leaves handle,
// size and ownership as they were. Callers cannot tell from the result that their handle was not
// taken.
TEST(OlePicture, HandlesTheDrawingLayerCannotDescribeAreNotTaken) {
  const gdi::ScopedObject first(MakeRgbSection(10, 20));  // given, not taken
  HBITMAP stale = MakeRgbSection(4, 4);
  DeleteObject(stale);
  auto init = CreatePicture();
  auto picture = AsPicture(init);
  PICTDESC desc = BitmapDesc(first.get());
  ASSERT_EQ(init->Init(&desc, FALSE), S_OK);
  desc = BitmapDesc(stale);
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);
  Observed o = Observe(*picture);
  // Both descriptions are bitmaps, so this cannot show the type changing; the table further down
  // does that.
  EXPECT_EQ(o.type, PICTYPE_BITMAP);
  EXPECT_EQ(o.handle, first.get());  // the earlier handle and size stay
  // 10 pixels are 264.6 HIMETRIC, rounded to 265, and 20 are 529.2, rounded to 529. The stale
  // bitmap's 4 by 4 would have given 106 by 106.
  EXPECT_EQ(o.width, 265);
  EXPECT_EQ(o.height, 529);
  // The refused handle did not make the picture the owner of the caller's bitmap.
  init = nullptr;
  picture = nullptr;
  EXPECT_TRUE(BitmapAlive(first.get()));

  // On a fresh picture: the type changes, and the handle and size only when
  // the handle is taken. A metafile handle is taken as given.
  HICON stale_icon = MakeIcon(4, 4);
  DestroyIcon(stale_icon);
  // Eight rows of 4 one-bit pixels, each padded to 2 bytes, make 16 bytes. The height is twice
  // that of the 4 by 4 icon because both halves share the bitmap.
  const uint8_t mask_bits[16] = {};
  const gdi::ScopedObject mask(CreateBitmap(4, 8, 1, 1, mask_bits));
  const ICONINFO monochrome_info{TRUE, 0, 0, mask.get(), 0};  // mask and image stacked, no colour image
  HICON monochrome = CreateIconIndirect(&monochrome_info);
  HENHMETAFILE stale_emf = MakeEnhMetafile({0, 0, 10, 10});
  DeleteEnhMetaFile(stale_emf);
  // The width is 2147483647 - (-2147483648) = 4294967295, above the largest LONG, so
  // DescribeEnhMetafile declines it. It subtracts in 64 bits; in 32 the difference would overflow.
  HENHMETAFILE wide = MakeEnhMetafile({INT32_MIN, 0, INT32_MAX, 10});
  HMETAFILE stale_wmf = MakeMetafile();
  DeleteMetaFile(stale_wmf);
  constexpr DWORD kTransparent = PICTURE_SCALABLE | PICTURE_TRANSPARENT;
  struct Case {
    const char* name;
    PICTDESC desc;
    OLE_HANDLE handle;
    LONG width, height;
    DWORD attributes;
    HRESULT render;
  };
  // The attributes follow the type even when no handle was taken: the stale icon is transparent
  // with handle 0. The stale metafile keeps its handle and extents, because DescribeHandle does
  // not query that kind.
  const Case cases[] = {
      {"none", Desc(PICTYPE_NONE), 0, 0, 0, PICTURE_SCALABLE, S_OK},
      {"stale metafile", MetafileDesc(stale_wmf, 1000, 500), stale_wmf, 1000, 500, kTransparent, S_OK},
      {"stale icon", IconDesc(stale_icon), 0, 0, 0, kTransparent, E_FAIL},
      {"monochrome icon", IconDesc(monochrome), 0, 0, 0, kTransparent, E_FAIL},
      {"stale enhanced metafile", EnhMetafileDesc(stale_emf), 0, 0, 0, kTransparent, E_FAIL},
      {"frame wider than 32 bits", EnhMetafileDesc(wide), 0, 0, 0, kTransparent, E_FAIL},
  };
  for (const Case& c : cases) {
    auto other = CreatePicture();
    // Init takes a pointer to a mutable description, so the constant table entry is copied first.
    PICTDESC d = c.desc;
    // Ownership is requested so that a handle taken by mistake would be freed at the end of this
    // iteration, and the two deletions after the loop would then fail.
    ASSERT_EQ(other->Init(&d, TRUE), S_OK) << c.name;
    auto p = AsPicture(other);
    Observed seen = Observe(*p);
    EXPECT_EQ(seen.type, static_cast<SHORT>(c.desc.picType)) << c.name;
    EXPECT_EQ(seen.handle, c.handle) << c.name;
    EXPECT_EQ(seen.width, c.width) << c.name;
    EXPECT_EQ(seen.height, c.height) << c.name;
    EXPECT_EQ(seen.attributes, c.attributes) << c.name;
    EXPECT_EQ(p->Render(0, 0, 0, 10, 10, 0, 0, 100, 100, nullptr), c.render) << c.name;
  }
  // The pictures are gone; the handles they did not take were never theirs to free.
  EXPECT_TRUE(DestroyIcon(monochrome));
  EXPECT_TRUE(DeleteEnhMetaFile(wide));
}

TEST(OlePicture, ASecondInitReleasesTheOwnedEarlierHandle) {
  HBITMAP first = MakeRgbSection(4, 4);
  const gdi::ScopedObject second(MakeRgbSection(8, 8));  // given, not taken
  auto init = CreatePicture();
  PICTDESC desc = BitmapDesc(first);
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);
  // Freeing the old handle before comparing it with the new one would destroy the very bitmap
  // being given, and the picture would hold a dead handle.
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);  // the same handle again is kept
  EXPECT_TRUE(BitmapAlive(first));
  desc = BitmapDesc(second.get());
  // The earlier TRUE decides the fate of the first bitmap, and this FALSE applies to the second.
  // Carrying the old ownership over would free the caller's bitmap at the last release.
  ASSERT_EQ(init->Init(&desc, FALSE), S_OK);
  EXPECT_FALSE(BitmapAlive(first));
  init = nullptr;
  EXPECT_TRUE(BitmapAlive(second.get()));  // not owned

  // InitNew frees an owned handle and starts over.
  HBITMAP third = MakeRgbSection(4, 4);
  auto again = CreatePicture();
  desc = BitmapDesc(third);
  ASSERT_EQ(again->Init(&desc, TRUE), S_OK);
  com::ComPtr<IPersist> persist;
  ASSERT_EQ(again->QueryInterface(IPersist::iid, persist.ReleaseAndGetVoidAddress()), S_OK);
  // InitNew is reached through the IPersist pointer, since a query for IPersistStreamInit is
  // refused.
  EXPECT_EQ(static_cast<IPersistStreamInit*>(persist.Get())->InitNew(), S_OK);
  EXPECT_FALSE(BitmapAlive(third));
  Observed o = Observe(*AsPicture(again));
  EXPECT_EQ(o.type, PICTYPE_UNINITIALIZED);
  EXPECT_EQ(o.handle, 0u);

  // A handle of another kind replaces an owned icon, which is destroyed; the
  // picture then frees the new handle as what it is.
  HICON icon = MakeIcon(4, 4);
  HENHMETAFILE metafile = MakeEnhMetafile({0, 0, 100, 100});
  auto kinds = CreatePicture();
  desc = IconDesc(icon);
  ASSERT_EQ(kinds->Init(&desc, TRUE), S_OK);
  desc = EnhMetafileDesc(metafile);
  // The icon must be freed by the type it was taken as, not by the incoming one. FreeHandle picks
  // the function from the type, so passing the new type would call DeleteEnhMetaFile on an icon.
  ASSERT_EQ(kinds->Init(&desc, TRUE), S_OK);
  EXPECT_FALSE(IconAlive(icon));
  EXPECT_TRUE(EnhMetafileAlive(metafile));
  kinds = nullptr;
  EXPECT_FALSE(EnhMetafileAlive(metafile));
}

TEST(OlePicture, BitmapSelectionAndCurrentDcAreFixed) {
  HBITMAP bitmap = MakeRgbSection(4, 4);
  auto init = PictureOf(bitmap, TRUE);
  auto picture = AsPicture(init);
  EXPECT_EQ(picture->Render(0, 0, 0, 4, 4, 0, 0, 106, 106, nullptr), E_FAIL);
  // A nonzero start makes it visible that the successful SelectPicture below really writes 0.
  HDC dc = 123;
  OLE_HANDLE selected = 0;
  EXPECT_EQ(picture->SelectPicture(0, nullptr, &selected), E_POINTER);
  // A bitmap picture refuses to be selected into a caller's device context; with 0 it hands out
  // its handle.
  EXPECT_EQ(picture->SelectPicture(7, &dc, &selected), E_FAIL);
  EXPECT_EQ(picture->SelectPicture(0, &dc, &selected), S_OK);
  EXPECT_EQ(dc, 0u);
  EXPECT_EQ(selected, bitmap);
  EXPECT_EQ(picture->get_CurDC(&dc), S_OK);
  EXPECT_EQ(picture->SaveAsFile(nullptr, TRUE, nullptr), E_NOTIMPL);

  auto metafile = CreatePicture();
  // The union is zero, so this metafile has handle 0 and no extents. Init accepts it, and the
  // behaviour tested below depends on the type alone.
  PICTDESC d{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_METAFILE), {}};
  ASSERT_EQ(metafile->Init(&d, FALSE), S_OK);
  dc = 5;
  selected = 9;
  EXPECT_EQ(AsPicture(metafile)->get_CurDC(&dc), E_FAIL);
  // For a picture that is not a bitmap the call succeeds without writing its outputs, so S_OK
  // alone does not mean they are set.
  EXPECT_EQ(AsPicture(metafile)->SelectPicture(0, &dc, &selected), S_OK);
  EXPECT_EQ(dc, 5u);  // left alone
  EXPECT_EQ(selected, 9u);
}

// Records what it hears and answers OnRequestEdit with `answer`; `during`
// runs inside each call (a sink calling back into the picture).
class Sink : public com::Object<IPropertyNotifySink> {
 public:
  // The log is borrowed, so it must outlive every call made to the sink.
  Sink(std::vector<std::string>* log, std::string name, HRESULT answer)
      : log_(log), name_(std::move(name)), answer_(answer) {}
  HRESULT OnChanged(DISPID id) override {
    log_->push_back(name_ + " changed " + std::to_string(id));
    if (during) during();
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID id) override {
    log_->push_back(name_ + " request " + std::to_string(id));
    // An empty function tests false; calling it would throw, so sinks without a callback skip it.
    // The log entry is already written, which keeps it ahead of anything the callback causes.
    if (during) during();
    // RequestEdit treats S_FALSE alone as a refusal; any other answer, even an error, lets the
    // change go ahead.
    return answer_;
  }
  std::function<void()> during;

 private:
  std::vector<std::string>* log_;
  std::string name_;
  HRESULT answer_;
};

com::ComPtr<IConnectionPoint> NotifyPoint(const com::ComPtr<IInitPicture>& init) {
  com::ComPtr<IConnectionPointContainer> container;
  EXPECT_EQ(init->QueryInterface(IConnectionPointContainer::iid, container.ReleaseAndGetVoidAddress()), S_OK);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IPropertyNotifySink::iid, point.ReleaseAndGetAddressOf()), S_OK);
  return point;
}

TEST(OlePicture, PaletteChangesAskTheSinksInAdviseOrder) {
  struct Case {
    const char* name;
    std::vector<HRESULT> answers;
    OLE_HANDLE palette_after;
    std::vector<std::string> log;
  };
  // The log shows two passes: every sink is asked before the first is told. With S_OK, S_FALSE,
  // S_OK the asking stops at sink 1, so sink 2 hears nothing, no change is announced and the
  // palette stays 3.
  const Case cases[] = {
      {"no sinks", {}, 9, {}},
      {"all agree", {S_OK, S_OK}, 9, {"0 request 2", "1 request 2", "0 changed 2", "1 changed 2"}},
      {"second refuses", {S_OK, S_FALSE, S_OK}, 3, {"0 request 2", "1 request 2"}},
      {"failure is no refusal", {E_FAIL}, 9, {"0 request 2", "0 changed 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto init = CreatePicture();
    auto picture = AsPicture(init);
    // Set before any sink is advised, so it leaves no log entry and gives a refused change a known
    // value to fall back on.
    ASSERT_EQ(picture->set_hPal(3), S_OK);
    auto point = NotifyPoint(init);
    std::vector<std::string> log;
    std::vector<com::ComPtr<Sink>> sinks;
    for (size_t i = 0; i < c.answers.size(); ++i) {
      sinks.push_back(com::Make<Sink>(&log, std::to_string(i), c.answers[i]));
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(sinks.back()->GetUnknown(), &cookie), S_OK);
    }
    // A refused change also returns S_OK, so the palette has to be read back to learn whether it
    // was applied.
    EXPECT_EQ(picture->set_hPal(9), S_OK);
    OLE_HANDLE palette = 0;
    picture->get_hPal(&palette);
    EXPECT_EQ(palette, c.palette_after);
    EXPECT_EQ(log, c.log);
  }
}

TEST(OlePicture, SinksMayCallBackIntoThePictureAndHearPictureChanged) {
  auto init = CreatePicture();
  auto picture = AsPicture(init);
  std::vector<std::string> log;
  auto sink = com::Make<Sink>(&log, "s", S_OK);
  OLE_HANDLE seen = 0;
  // set_hPal holds the picture's lock while it calls the sinks. The lock is recursive, so this
  // nested read on the same thread passes instead of deadlocking.
  sink->during = [&] { picture->get_hPal(&seen); };  // same thread, lock already held
  DWORD cookie = 0;
  auto point = NotifyPoint(init);
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  EXPECT_EQ(picture->set_hPal(5), S_OK);
  // The callback runs for the request and again for the change, and the later run overwrites seen.
  // Reading 5 shows that the palette is stored before OnChanged is sent.
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(picture->PictureChanged(), S_OK);
  // PictureChanged announces property 0 and asks no permission first, so it adds a single entry.
  EXPECT_EQ(log, (std::vector<std::string>{"s request 2", "s changed 2", "s changed 0"}));
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(picture->PictureChanged(), S_OK);
  EXPECT_EQ(log.size(), 3u);
  // The callback refers to the locals picture and seen, so it is dropped while both still exist.
  sink->during = nullptr;
}

TEST(OlePicture, ReferencesAndReadsFromManyThreads) {
  HBITMAP bitmap = MakeRgbSection(320, 240);
  auto init = PictureOf(bitmap, TRUE);
  auto picture = AsPicture(init);
  std::vector<std::thread> threads;
  // The threads count mismatches here instead of using test macros; the counter is atomic because
  // all of them may raise it.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        // Each AddRef is paired with a Release in the same pass, and the outer pointers keep their
        // own references, so no thread can drop the last one.
        picture->AddRef();
        // Starting from 0 makes a read that fails without writing count as wrong.
        OLE_HANDLE handle = 0;
        LONG width = 0;
        picture->get_Handle(&handle);
        picture->get_Width(&width);
        if (handle != bitmap || width != 8467) ++wrong;
        picture->Release();
      }
    });
  }
  // All threads must finish before the count is read and the outer references are dropped.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // A lost AddRef among the 160000 pairs would free the bitmap too early, and a lost Release would
  // keep it alive past the last pointer. The two checks below catch one each.
  init = nullptr;
  EXPECT_TRUE(BitmapAlive(bitmap));
  picture = nullptr;
  EXPECT_FALSE(BitmapAlive(bitmap));
}

}  // namespace
