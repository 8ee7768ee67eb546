// A callback that records what a map provider answers, and the pixels of a
// unit picture.
#pragma once

#include <com/object.h>
#include <gdi/blit.h>
#include <gdi/dc.h>
#include <gdi/scoped.h>
#include <interfaces/map_engine.h>
#include <ole/picture.h>
#include <zn_testing/gdi_handles.h>

#include <string>
#include <vector>

namespace krt_test {

// One recorded callback. The three kinds of failed cancel share the name "cancel error", so an
// answer does not tell which of them came, and "start" has no value of its own and stores 0.
struct Answer {
  std::string what;
  LONG id;
  LONG value;  // status, find status or mask
  // True with an empty rgb means that a picture came but its pixels could not be read.
  bool has_picture = false;
  std::vector<uint8_t> rgb;  // a unit picture's pixels, rows top down
};

// The RGB bytes of a 320 x 240 picture's bitmap, rows top down.
inline std::vector<uint8_t> PictureRgb(IUnknown* unknown) {
  com::ComPtr<IPicture> picture;
  if (!unknown ||
      FAILED(unknown->QueryInterface(IPicture::iid, reinterpret_cast<void**>(picture.ReleaseAndGetAddressOf()))))
    return {};
  OLE_HANDLE handle = 0;
  picture->get_Handle(&handle);
  void* bits = nullptr;
  // Locals are destroyed in reverse order, so both selections end before the device contexts and
  // the section go; GDI does not delete a bitmap that is still selected.
  gdi::ScopedObject section(zn_testing::MakeRgbSection(320, 240, &bits));
  gdi::ScopedDC from(CreateCompatibleDC(0));
  gdi::ScopedDC to(CreateCompatibleDC(0));
  gdi::ScopedSelection source(from.get(), static_cast<HGDIOBJ>(handle));
  gdi::ScopedSelection target(to.get(), section.get());
  if (!source || !target || !BitBlt(to.get(), 0, 0, 320, 240, from.get(), 0, 0, SRCCOPY)) return {};
  std::vector<uint8_t> rgb;
  const auto* p = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < 240; ++y) {
    // The section is read as bottom up with 960 bytes a row (320 pixels of 3 bytes, already a
    // multiple of 4, so no padding). The top row, y = 0, starts at 960 * 239 = 229440. Each pixel
    // is stored blue first and is turned round into red, green, blue.
    const uint8_t* row = p + 960 * (239 - y);
    for (int x = 0; x < 320; ++x) rgb.insert(rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
  }
  return rgb;
}

// Each method passes its arguments to Add and returns S_OK, so the provider never sees a failure
// from here. The vector has no lock: calls must not overlap each other or a reader.
class RecordingCallback : public com::Object<IMapRequestCallback> {
 public:
  std::vector<Answer> answers;

  HRESULT OnStartRequestUnit(LONG id) override { return Add("start", id, 0); }
  HRESULT OnStatusRequestUnit(LONG id, IUnknown*, LONG status) override { return Add("status", id, status); }
  HRESULT OnCompleteRequestUnit(LONG id, IUnknown* picture, LONG status) override {
    return Add("complete", id, status, picture);
  }
  HRESULT OnErrorRequestUnit(LONG id, LONG status) override { return Add("error", id, status); }
  HRESULT OnErrorCancelUnit(LONG id, LONG status) override { return Add("cancel error", id, status); }
  // A mask with its top bit set turns negative here: 0x80000000 appears in Summary as -2147483648.
  HRESULT OnResultScaleMask(LONG id, ULONG mask) override { return Add("mask", id, static_cast<LONG>(mask)); }
  HRESULT OnErrorRequestScaleMask(LONG id, LONG status) override { return Add("mask error", id, status); }
  HRESULT OnErrorCancelScaleMask(LONG id, LONG status) override { return Add("cancel error", id, status); }
  HRESULT OnResultFindUnit(LONG id, LONG status) override { return Add("find", id, status); }
  HRESULT OnErrorRequestFindUnit(LONG id, LONG status) override { return Add("find error", id, status); }
  HRESULT OnErrorCancelFindUnit(LONG id, LONG status) override { return Add("cancel error", id, status); }

  // "what id value" of each answer, for comparing sequences.
  std::vector<std::string> Summary() const {
    std::vector<std::string> out;
    for (const Answer& a : answers) {
      // A completed request 7 with status 0 and a picture gives "complete 7 0 picture"; the pixels
      // are left out.
      out.push_back(a.what + " " + std::to_string(a.id) + " " + std::to_string(a.value) +
                    (a.has_picture ? " picture" : ""));
    }
    return out;
  }

 private:
  HRESULT Add(const char* what, LONG id, LONG value, IUnknown* picture = nullptr) {
    // The pixels are copied during the callback, so the answer keeps no reference to the picture.
    answers.push_back({what, id, value, picture != nullptr, PictureRgb(picture)});
    return S_OK;
  }
};

}  // namespace krt_test
