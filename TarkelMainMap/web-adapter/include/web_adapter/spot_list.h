// The spots of the main map: places that pages ask the frame to show, each
// drawn as an icon object of the overlay control with its title as label.
//
// A place is known by the identity of its position item object. The list
// holds a reference to each item it shows, so the identity stays unique while
// the entry exists, and counts how often the place was added: adding it again
// only raises the count, and its icon goes when a removal brings the count to
// 0. Items of a removal that are not shown are ignored.
#pragma once

#include <interfaces/glyph.h>
#include <interfaces/positions.h>
#include <web_adapter/spot_icons.h>

#include <automation/dispatch.h>
#include <com/ptr.h>

#include <vector>

namespace web_adapter {

// What the spots need from the main map window.
class SpotHost {
 public:
  // The window's overlay control; null when it was not created.
  virtual INetGlyphCtrl* Overlay() = 0;
  // Draws the window again now.
  virtual void Redraw() = 0;

 protected:
  ~SpotHost() = default;
};

class SpotList {
 public:
  explicit SpotList(SpotHost& host) : host_(host) {}

  // Shows the places of a position collection; E_FAIL when `spots` is no
  // IPositionCollection.
  HRESULT Add(IDispatch* spots);
  // Takes back places shown before; E_FAIL likewise.
  HRESULT Remove(IDispatch* spots);

  // How often the place of `item` is shown (0 when it is not).
  LONG CountOf(IUnknown* item) const;
  size_t size() const { return spots_.size(); }

 private:
  struct Spot {
    com::ComPtr<IUnknown> item;  // identity of the position item, held
    LONG object = -1;            // the overlay control's icon object
    LONG count = 0;
    HICON icon = 0;
  };
  std::vector<Spot>::iterator Find(IUnknown* identity);
  void Show(IPositionItem* item, com::ComPtr<IUnknown> identity);

  SpotHost& host_;
  SpotIcons icons_;
  std::vector<Spot> spots_;
};

}  // namespace web_adapter
