// The handle-addressed stores of the overlay objects.
//
// A handle is a signed 32-bit value: its top byte is the top byte of the
// store's tag, its low 24 bits the index in the store. A new entry takes the
// oldest freed handle; when none is free its index is the number of entries
// (so the indexes of a store that never freed anything run 0, 1, 2 ...), and
// a store that already holds more than 0x7FFFFE entries refuses it. Clearing
// a store forgets its freed handles, so numbering starts again at index 0.
//
// OverlayList adds the drawing order: head (drawn first, at the bottom) to
// tail (drawn last, on top). An order code places a record relative to a
// target: 1 just below it, 2 just above it, 3 at the head, 4 at the tail;
// target -1 means no target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

namespace net_glyph {

using OverlayHandle = int32_t;

// "Every object" in delete and show, "no target" in order requests.
inline constexpr OverlayHandle kNoTarget = -1;

enum OrderCode : int16_t { kBelow = 1, kAbove = 2, kHead = 3, kTail = 4 };

// Codes 1 and 2 need a real target, codes 3 and 4 take -1.
constexpr bool IsValidOrderPair(int code, OverlayHandle target) {
  if (code < kBelow || code > kTail) return false;
  return target == kNoTarget ? code >= kHead : code <= kAbove;
}

inline constexpr size_t kMaxStoreEntries = 0x7FFFFF;

template <class T>
class HandleStore {
 public:
  explicit HandleStore(uint32_t tag, size_t capacity = kMaxStoreEntries)
      : tag_(tag & 0xFF000000u), capacity_(capacity) {}

  // Stores `value` under a new handle; 0 when the store is full.
  OverlayHandle Add(T value) {
    OverlayHandle handle;
    if (!free_.empty()) {
      handle = free_.front();
      free_.pop_front();
    } else {
      if (entries_.size() >= capacity_) return 0;
      handle = static_cast<OverlayHandle>(static_cast<uint32_t>(entries_.size()) | tag_);
    }
    entries_.emplace(handle, std::move(value));
    return handle;
  }
  T* Find(OverlayHandle handle) {
    auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : &it->second;
  }
  const T* Find(OverlayHandle handle) const {
    auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : &it->second;
  }
  bool Remove(OverlayHandle handle) {
    if (entries_.erase(handle) == 0) return false;
    free_.push_back(handle);
    return true;
  }
  void Clear() {
    entries_.clear();
    free_.clear();
  }
  size_t size() const { return entries_.size(); }

 private:
  uint32_t tag_;
  size_t capacity_;
  std::unordered_map<OverlayHandle, T> entries_;
  std::deque<OverlayHandle> free_;  // oldest first
};

template <class Record>
class OverlayList {
 public:
  explicit OverlayList(uint32_t tag, size_t capacity = kMaxStoreEntries) : nodes_(tag, capacity) {}

  // Stores `record` and places it by (code, target); 0 when the store is full.
  OverlayHandle Insert(Record record, int code, OverlayHandle target) {
    OverlayHandle handle = nodes_.Add(Node{0, 0, std::move(record)});
    if (handle != 0) Link(handle, code, target);
    return handle;
  }
  bool Erase(OverlayHandle handle) {
    if (!nodes_.Find(handle)) return false;
    Unlink(handle);
    return nodes_.Remove(handle);
  }
  // Takes the record out of the order and places it again by (code, target).
  void Move(OverlayHandle handle, int code, OverlayHandle target) {
    Unlink(handle);
    Link(handle, code, target);
  }
  void Clear() {
    nodes_.Clear();
    head_ = tail_ = 0;
  }

  Record* Find(OverlayHandle handle) {
    Node* node = nodes_.Find(handle);
    return node ? &node->record : nullptr;
  }
  const Record* Find(OverlayHandle handle) const {
    const Node* node = nodes_.Find(handle);
    return node ? &node->record : nullptr;
  }
  bool Contains(OverlayHandle handle) const { return nodes_.Find(handle) != nullptr; }
  OverlayHandle head() const { return head_; }
  OverlayHandle tail() const { return tail_; }
  // The neighbour toward the tail (above) or the head (below); 0 at the ends.
  OverlayHandle Next(OverlayHandle handle) const { return Neighbour(handle, &Node::next); }
  OverlayHandle Prev(OverlayHandle handle) const { return Neighbour(handle, &Node::prev); }
  size_t size() const { return nodes_.size(); }

  // Calls f(handle, record) from the head to the tail, or the other way.
  template <class F>
  void ForEachUp(F&& f) {
    for (OverlayHandle h = head_; h != 0; h = Next(h)) f(h, *Find(h));
  }
  template <class F>
  void ForEachDown(F&& f) {
    for (OverlayHandle h = tail_; h != 0; h = Prev(h)) f(h, *Find(h));
  }
  // The first handle from the tail down for which pred(handle, record) holds; 0 for none.
  template <class P>
  OverlayHandle FindDown(P&& pred) {
    for (OverlayHandle h = tail_; h != 0; h = Prev(h)) {
      if (pred(h, *Find(h))) return h;
    }
    return 0;
  }

 private:
  struct Node {
    OverlayHandle prev;  // toward the head
    OverlayHandle next;  // toward the tail
    Record record;
  };

  OverlayHandle Neighbour(OverlayHandle handle, OverlayHandle Node::*link) const {
    const Node* node = nodes_.Find(handle);
    return node ? node->*link : 0;
  }

  void Link(OverlayHandle handle, int code, OverlayHandle target) {
    // Target 0 is no target; a place just past either end is that end.
    if (target == 0) {
      code = (code == kAbove || code == kTail) ? kTail : kHead;
      target = kNoTarget;
    } else if (target == tail_ && code == kAbove) {
      code = kTail;
      target = kNoTarget;
    } else if (target == head_ && code == kBelow) {
      code = kHead;
      target = kNoTarget;
    }
    Node& node = *nodes_.Find(handle);
    if (target == kNoTarget) {
      if (head_ == 0) {
        node.prev = node.next = 0;
        head_ = tail_ = handle;
      } else if (code == kTail) {
        LinkBetween(handle, tail_, 0);
      } else {
        LinkBetween(handle, 0, head_);
      }
      return;
    }
    Node* anchor = nodes_.Find(target);
    OverlayHandle neighbour = anchor ? (code == kAbove ? anchor->next : anchor->prev) : 0;
    if (!anchor || !nodes_.Find(neighbour)) {
      LinkBetween(handle, tail_, 0);
    } else if (code == kAbove) {
      LinkBetween(handle, target, neighbour);
    } else {
      LinkBetween(handle, neighbour, target);
    }
  }

  // Links `handle` between `below` and `above` (0 for an end of the list).
  void LinkBetween(OverlayHandle handle, OverlayHandle below, OverlayHandle above) {
    Node& node = *nodes_.Find(handle);
    node.prev = below;
    node.next = above;
    if (below)
      nodes_.Find(below)->next = handle;
    else
      head_ = handle;
    if (above)
      nodes_.Find(above)->prev = handle;
    else
      tail_ = handle;
  }

  void Unlink(OverlayHandle handle) {
    Node& node = *nodes_.Find(handle);
    if (node.prev)
      nodes_.Find(node.prev)->next = node.next;
    else
      head_ = node.next;
    if (node.next)
      nodes_.Find(node.next)->prev = node.prev;
    else
      tail_ = node.prev;
    node.prev = node.next = 0;
  }

  HandleStore<Node> nodes_;
  OverlayHandle head_ = 0;
  OverlayHandle tail_ = 0;
};

}  // namespace net_glyph
