// An overlay control that records the icon objects added to and deleted from
// it; every other member is refused.
#pragma once

#include <interfaces/glyph.h>

#include <automation/bstr.h>
#include <zn_fakes/refusing_glyph_ctrl.h>

#include <map>
#include <string>

namespace web_adapter_test {

struct IconObject {
  LONG longitude, latitude, icon, size;
  VARIANT_BOOL delete_handle;
  SHORT order;
  LONG target;
  std::u16string name;
  LONG x_offset, y_offset;  // the offsets set when it was added
};

class FakeOverlay : public zn_fakes::RefusingGlyphCtrl {
 public:
  std::map<LONG, IconObject> objects;
  LONG x_offset = 0, y_offset = 0;

  HRESULT put_XOffset(LONG value) override {
    x_offset = value;
    return S_OK;
  }
  HRESULT put_YOffset(LONG value) override {
    y_offset = value;
    return S_OK;
  }
  HRESULT AddIcon(LONG lon, LONG lat, LONG icon, LONG size, VARIANT_BOOL del, SHORT order, LONG target, BSTR name,
                  LONG* id) override {
    *id = next_id_++;
    objects[*id] = {lon,      lat,     icon, size, del, order, target, std::u16string(automation::BstrView(name)),
                    x_offset, y_offset};
    return S_OK;
  }
  HRESULT DeleteObject(LONG handle, VARIANT_BOOL* deleted) override {
    *deleted = objects.erase(handle) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  LONG next_id_ = 0x02000001;
};

}  // namespace web_adapter_test
