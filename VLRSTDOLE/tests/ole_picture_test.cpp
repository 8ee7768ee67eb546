// The picture object as its users reach it: created by class identifier
// through the build tree's registry, initialised with a picture description,
// read through IPicture, watched through property-notify sinks.
#include <VLRSTDOLE/VLRSTDOLE.h>
#include <com/activation.h>
#include <com/connection_point.h>
#include <gdi/gdi.h>
#include <ole/persist.h>
#include <ole/property_notify.h>
#include <registry/registry.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

com::ComPtr<IInitPicture> CreatePicture() {
  com::ComPtr<IInitPicture> init;
  EXPECT_EQ(CoCreateInstance(CLSID_OlePicture, nullptr, CLSCTX_INPROC_SERVER, IInitPicture::iid,
                             init.ReleaseAndGetVoidAddress()),
            S_OK);
  return init;
}

com::ComPtr<IPicture> AsPicture(const com::ComPtr<IInitPicture>& init) {
  com::ComPtr<IPicture> picture;
  EXPECT_EQ(init->QueryInterface(IPicture::iid, picture.ReleaseAndGetVoidAddress()), S_OK);
  return picture;
}

HBITMAP MakeBitmap(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  return CreateDIBSection(0, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

bool Alive(HBITMAP bitmap) {
  BITMAP info{};
  return GetObject(bitmap, sizeof info, &info) != 0;
}

PICTDESC BitmapDesc(HBITMAP bitmap, HPALETTE palette = 0) {
  PICTDESC desc{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_BITMAP), {}};
  desc.bmp.hbitmap = bitmap;
  desc.bmp.hpal = palette;
  return desc;
}

// A picture made by class identifier and given `bitmap`.
com::ComPtr<IInitPicture> PictureOf(HBITMAP bitmap, LONG own, HPALETTE palette = 0) {
  auto init = CreatePicture();
  PICTDESC desc = BitmapDesc(bitmap, palette);
  EXPECT_EQ(init->Init(&desc, own), S_OK);
  return init;
}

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
  for (const char16_t* progid : {u"Vlr.Geodeck.Core.OlePicture", u"Vlr.Geodeck.Core.OlePicture.6"}) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OlePicture);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{7E46B3D7-D546-427D-B534-8A7413DC4F07}\\InprocServer32", 0,
                         KEY_READ, &key),
            0);
  char model[16] = {};
  DWORD size = sizeof model;
  EXPECT_EQ(RegQueryValueEx(key, "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(model), &size), 0);
  EXPECT_STREQ(model, "Both");
  RegCloseKey(key);
}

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
  EXPECT_EQ(slots->IsDirty(), S_FALSE);
  EXPECT_EQ(slots->Load(nullptr), E_NOTIMPL);
  EXPECT_EQ(slots->Save(nullptr, TRUE), E_NOTIMPL);
  EXPECT_EQ(slots->GetSizeMax(nullptr), E_NOTIMPL);
}

TEST(OlePicture, RefusedDescriptionsChangeNothing) {
  auto init = CreatePicture();
  auto picture = AsPicture(init);
  HBITMAP bitmap = MakeBitmap(8, 8);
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
    PICTDESC desc = BitmapDesc(bitmap);
    desc.cbSizeofstruct = c.size;
    desc.picType = c.type;
    EXPECT_EQ(init->Init(&desc, TRUE), c.hr) << c.name;
    Observed o = Observe(*picture);
    EXPECT_EQ(o.type, PICTYPE_UNINITIALIZED) << c.name;
    EXPECT_EQ(o.handle, 0u) << c.name;
    EXPECT_EQ(o.attributes, PICTURE_SCALABLE) << c.name;
  }
  EXPECT_EQ(init->Init(nullptr, TRUE), E_POINTER);
  BOOL keep = FALSE;
  EXPECT_EQ(picture->get_KeepOriginalFormat(&keep), S_OK);
  EXPECT_EQ(keep, TRUE);
  EXPECT_EQ(picture->get_Type(nullptr), E_POINTER);
  picture = nullptr;
  init = nullptr;
  EXPECT_TRUE(Alive(bitmap));
  DeleteObject(bitmap);
}

TEST(OlePicture, BitmapSizeInHimetricAndOwnershipAtTheLastRelease) {
  for (LONG own : {TRUE, FALSE}) {
    SCOPED_TRACE(own);
    HBITMAP bitmap = MakeBitmap(320, 240);
    auto init = PictureOf(bitmap, own, 42);
    auto picture = AsPicture(init);
    Observed o = Observe(*picture);
    EXPECT_EQ(o.type, PICTYPE_BITMAP);
    EXPECT_EQ(o.handle, bitmap);
    EXPECT_EQ(o.width, 8467);
    EXPECT_EQ(o.height, 6350);
    EXPECT_EQ(o.attributes, PICTURE_SCALABLE);
    OLE_HANDLE palette = 0;
    picture->get_hPal(&palette);
    EXPECT_EQ(palette, 42u);
    init = nullptr;
    EXPECT_TRUE(Alive(bitmap));  // a reference is still held
    picture = nullptr;
    EXPECT_EQ(Alive(bitmap), !own);
    if (!own) DeleteObject(bitmap);
  }
}

TEST(OlePicture, HandlesTheDrawingLayerCannotDescribeAreNotTaken) {
  HBITMAP first = MakeBitmap(10, 20);
  HBITMAP stale = MakeBitmap(4, 4);
  DeleteObject(stale);
  auto init = CreatePicture();
  auto picture = AsPicture(init);
  PICTDESC desc = BitmapDesc(first);
  ASSERT_EQ(init->Init(&desc, FALSE), S_OK);
  desc = BitmapDesc(stale);
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);
  Observed o = Observe(*picture);
  EXPECT_EQ(o.type, PICTYPE_BITMAP);
  EXPECT_EQ(o.handle, first);  // the earlier handle and size stay
  EXPECT_EQ(o.width, 265);
  EXPECT_EQ(o.height, 529);
  // The refused handle did not make the picture the owner of the caller's bitmap.
  init = nullptr;
  picture = nullptr;
  EXPECT_TRUE(Alive(first));
  DeleteObject(first);

  // Icons and enhanced metafiles are typed but hold no handle; metafiles keep
  // their handle and extents.
  struct Case {
    const char* name;
    SHORT type;
    OLE_HANDLE handle;
    LONG width, height;
    DWORD attributes;
    HRESULT render;
  };
  const Case cases[] = {
      {"none", PICTYPE_NONE, 0, 0, 0, PICTURE_SCALABLE, S_OK},
      {"metafile", PICTYPE_METAFILE, 77, 1000, 500, PICTURE_SCALABLE | PICTURE_TRANSPARENT, S_OK},
      {"icon", PICTYPE_ICON, 0, 0, 0, PICTURE_SCALABLE | PICTURE_TRANSPARENT, E_FAIL},
      {"enhanced metafile", PICTYPE_ENHMETAFILE, 0, 0, 0, PICTURE_SCALABLE | PICTURE_TRANSPARENT, E_FAIL},
  };
  for (const Case& c : cases) {
    auto other = CreatePicture();
    PICTDESC d{sizeof(PICTDESC), static_cast<UINT>(c.type), {}};
    d.wmf = {77, 1000, 500};  // for the icon and enhanced metafile, handle 77 is unknown
    ASSERT_EQ(other->Init(&d, TRUE), S_OK) << c.name;
    auto p = AsPicture(other);
    Observed seen = Observe(*p);
    EXPECT_EQ(seen.type, c.type) << c.name;
    EXPECT_EQ(seen.handle, c.handle) << c.name;
    EXPECT_EQ(seen.width, c.width) << c.name;
    EXPECT_EQ(seen.height, c.height) << c.name;
    EXPECT_EQ(seen.attributes, c.attributes) << c.name;
    EXPECT_EQ(p->Render(0, 0, 0, 10, 10, 0, 0, 100, 100, nullptr), c.render) << c.name;
  }
}

TEST(OlePicture, ASecondInitReleasesTheOwnedEarlierHandle) {
  HBITMAP first = MakeBitmap(4, 4);
  HBITMAP second = MakeBitmap(8, 8);
  auto init = CreatePicture();
  PICTDESC desc = BitmapDesc(first);
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);
  ASSERT_EQ(init->Init(&desc, TRUE), S_OK);  // the same handle again is kept
  EXPECT_TRUE(Alive(first));
  desc = BitmapDesc(second);
  ASSERT_EQ(init->Init(&desc, FALSE), S_OK);
  EXPECT_FALSE(Alive(first));
  init = nullptr;
  EXPECT_TRUE(Alive(second));  // not owned
  DeleteObject(second);

  // InitNew frees an owned handle and starts over.
  HBITMAP third = MakeBitmap(4, 4);
  auto again = CreatePicture();
  desc = BitmapDesc(third);
  ASSERT_EQ(again->Init(&desc, TRUE), S_OK);
  com::ComPtr<IPersist> persist;
  ASSERT_EQ(again->QueryInterface(IPersist::iid, persist.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(static_cast<IPersistStreamInit*>(persist.Get())->InitNew(), S_OK);
  EXPECT_FALSE(Alive(third));
  Observed o = Observe(*AsPicture(again));
  EXPECT_EQ(o.type, PICTYPE_UNINITIALIZED);
  EXPECT_EQ(o.handle, 0u);
}

TEST(OlePicture, BitmapSelectionAndCurrentDcAreFixed) {
  HBITMAP bitmap = MakeBitmap(4, 4);
  auto init = PictureOf(bitmap, TRUE);
  auto picture = AsPicture(init);
  EXPECT_EQ(picture->Render(0, 0, 0, 4, 4, 0, 0, 106, 106, nullptr), E_FAIL);
  HDC dc = 123;
  OLE_HANDLE selected = 0;
  EXPECT_EQ(picture->SelectPicture(0, nullptr, &selected), E_POINTER);
  EXPECT_EQ(picture->SelectPicture(7, &dc, &selected), E_FAIL);
  EXPECT_EQ(picture->SelectPicture(0, &dc, &selected), S_OK);
  EXPECT_EQ(dc, 0u);
  EXPECT_EQ(selected, bitmap);
  EXPECT_EQ(picture->get_CurDC(&dc), S_OK);
  EXPECT_EQ(picture->SaveAsFile(nullptr, TRUE, nullptr), E_NOTIMPL);

  auto metafile = CreatePicture();
  PICTDESC d{sizeof(PICTDESC), static_cast<UINT>(PICTYPE_METAFILE), {}};
  ASSERT_EQ(metafile->Init(&d, FALSE), S_OK);
  dc = 5;
  selected = 9;
  EXPECT_EQ(AsPicture(metafile)->get_CurDC(&dc), E_FAIL);
  EXPECT_EQ(AsPicture(metafile)->SelectPicture(0, &dc, &selected), S_OK);
  EXPECT_EQ(dc, 5u);  // left alone
  EXPECT_EQ(selected, 9u);
}

// Records what it hears and answers OnRequestEdit with `answer`; `during`
// runs inside each call (a sink calling back into the picture).
class Sink : public com::Object<IPropertyNotifySink> {
 public:
  Sink(std::vector<std::string>* log, std::string name, HRESULT answer)
      : log_(log), name_(std::move(name)), answer_(answer) {}
  HRESULT OnChanged(DISPID id) override {
    log_->push_back(name_ + " changed " + std::to_string(id));
    if (during) during();
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID id) override {
    log_->push_back(name_ + " request " + std::to_string(id));
    if (during) during();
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
    ASSERT_EQ(picture->set_hPal(3), S_OK);
    auto point = NotifyPoint(init);
    std::vector<std::string> log;
    std::vector<com::ComPtr<Sink>> sinks;
    for (size_t i = 0; i < c.answers.size(); ++i) {
      sinks.push_back(com::Make<Sink>(&log, std::to_string(i), c.answers[i]));
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(sinks.back()->GetUnknown(), &cookie), S_OK);
    }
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
  sink->during = [&] { picture->get_hPal(&seen); };  // same thread, lock already held
  DWORD cookie = 0;
  auto point = NotifyPoint(init);
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  EXPECT_EQ(picture->set_hPal(5), S_OK);
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(picture->PictureChanged(), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"s request 2", "s changed 2", "s changed 0"}));
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(picture->PictureChanged(), S_OK);
  EXPECT_EQ(log.size(), 3u);
  sink->during = nullptr;
}

TEST(OlePicture, ReferencesAndReadsFromManyThreads) {
  HBITMAP bitmap = MakeBitmap(320, 240);
  auto init = PictureOf(bitmap, TRUE);
  auto picture = AsPicture(init);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        picture->AddRef();
        OLE_HANDLE handle = 0;
        LONG width = 0;
        picture->get_Handle(&handle);
        picture->get_Width(&width);
        if (handle != bitmap || width != 8467) ++wrong;
        picture->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  init = nullptr;
  EXPECT_TRUE(Alive(bitmap));
  picture = nullptr;
  EXPECT_FALSE(Alive(bitmap));
}

}  // namespace
