// The store of one kind of overlay object (shapes or icons) with the store of
// their labels, and the operations behind the control's methods. Labels keep
// their own order, which follows the objects' order: a new or moved label is
// placed relative to the label of the nearest object, walking from the
// object's target, that has one.
//
// Results: add gives the new handle or -1; the other operations give false
// for a handle that is not in the store.
#pragma once

#include "overlay_records.h"

#include <gdi/icon.h>

#include <optional>
#include <string>

namespace net_glyph {

template <class Record>
class ObjectStore {
 public:
  ObjectStore(uint32_t tag, uint32_t label_tag) : objects_(tag), labels_(label_tag) {}
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;
  ~ObjectStore() { Clear(); }

  // Adds `record` placed by (code, target) with `label` when its text is not
  // empty; the label takes the object's code and its own target. Nothing is
  // kept when any part fails.
  OverlayHandle Add(Record record, OverlayLabelRecord label, int code, OverlayHandle target) {
    if (target != kNoTarget && !objects_.Contains(target)) return -1;
    OverlayHandle label_handle = 0;
    if (!label.text.empty()) {
      label_handle = labels_.Insert(std::move(label), code, LabelTarget(code, target));
      if (label_handle == 0) return -1;
    }
    record.label = label_handle;
    OverlayHandle handle = objects_.Insert(std::move(record), code, target);
    if (handle == 0) {
      if (label_handle) labels_.Erase(label_handle);
      return -1;
    }
    if (label_handle) labels_.Find(label_handle)->owner = handle;
    return handle;
  }

  bool Delete(OverlayHandle handle) {
    Record* record = objects_.Find(handle);
    if (!record) return false;
    Release(*record);
    if (record->label) labels_.Erase(record->label);
    return objects_.Erase(handle);
  }

  void Clear() {
    objects_.ForEachUp([](OverlayHandle, Record& record) { Release(record); });
    objects_.Clear();
    labels_.Clear();
  }

  // The object's visibility and its label's.
  bool Show(OverlayHandle handle, bool visible) {
    Record* record = objects_.Find(handle);
    if (!record) return false;
    SetVisible(*record, visible);
    return true;
  }
  void ShowAll(bool visible) {
    objects_.ForEachUp([&](OverlayHandle, Record& record) { SetVisible(record, visible); });
  }

  // Code 1 gives the topmost object, code 2 the bottom-most; 0 when empty.
  OverlayHandle End(int code) const { return code == kBelow ? objects_.tail() : objects_.head(); }

  bool Move(OverlayHandle handle, int code, OverlayHandle target) {
    if ((target != kNoTarget && !objects_.Contains(target)) || !objects_.Contains(handle)) return false;
    OverlayHandle own_label = objects_.Find(handle)->label;
    if (own_label) {
      OverlayHandle label_target = LabelTarget(code, target);
      if (label_target != own_label) labels_.Move(own_label, code, label_target);
    }
    if (handle != target) objects_.Move(handle, code, target);
    return true;
  }

  Record* Find(OverlayHandle handle) { return objects_.Find(handle); }
  // The object's label, or null for an unknown handle or an object without one.
  OverlayLabelRecord* LabelOf(OverlayHandle handle) {
    Record* record = objects_.Find(handle);
    return record && record->label ? labels_.Find(record->label) : nullptr;
  }

  OverlayList<Record>& objects() { return objects_; }
  OverlayList<OverlayLabelRecord>& labels() { return labels_; }

 private:
  // The label to place a new label next to: the target's label, or that of
  // the next object above (code 1) or below (code 2) that has one; -1 for no
  // target and 0 when the walk runs off the list.
  OverlayHandle LabelTarget(int code, OverlayHandle target) const {
    if (target == kNoTarget) return kNoTarget;
    for (OverlayHandle h = target; h != 0; h = code == kBelow ? objects_.Next(h) : objects_.Prev(h)) {
      const Record* record = objects_.Find(h);
      if (!record) return 0;
      if (record->label) return record->label;
    }
    return 0;
  }

  void SetVisible(Record& record, bool visible) {
    SetVisibleFlag(record.flags, visible);
    if (OverlayLabelRecord* label = record.label ? labels_.Find(record.label) : nullptr)
      SetVisibleFlag(label->flags, visible);
  }
  static void SetVisibleFlag(uint32_t& flags, bool visible) {
    flags = visible ? flags | kVisibleFlag : flags & ~kVisibleFlag;
  }

  // What an object owns outside the store: an icon flagged for it is
  // destroyed (a handle that is no longer an icon is ignored).
  static void Release(Record& record) {
    if constexpr (std::is_same_v<Record, OverlayIconRecord>) {
      if (record.flags & kDestroyIconFlag) DestroyIcon(record.icon);
    }
  }

  OverlayList<Record> objects_;
  OverlayList<OverlayLabelRecord> labels_;
};

class ShapeStore : public ObjectStore<OverlayShapeRecord> {
 public:
  ShapeStore() : ObjectStore(kShapeTag, kShapeLabelTag) {}
};

class IconStore : public ObjectStore<OverlayIconRecord> {
 public:
  IconStore() : ObjectStore(kIconTag, kIconLabelTag) {}
};

}  // namespace net_glyph
