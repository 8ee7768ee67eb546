// How the frame broadcasts a notification to the sinks advised on one of its
// connection points. Broadcasts are synchronous and re-entrant: a sink may
// advise, unadvise or send further commands from inside its notification.
//
// Only the slots that existed when the broadcast began are visited; a sink
// unadvised meanwhile is skipped, and a sink advised meanwhile into a later
// slot waits for the next broadcast. Each sink called is held by a reference
// of its own for the length of its call, and its result is ignored.
#pragma once

#include <com/connection_point.h>

#include <cstdint>

namespace frame_listener {

template <class Sink>
class BroadcastPoint : public com::ConnectionPoint<Sink> {
 public:
  using com::ConnectionPoint<Sink>::ConnectionPoint;

  template <class F>
  void Broadcast(F&& f) const {
    Broadcast(f, [] { return false; });
  }

  // As above, testing `stop()` before each sink: once it answers true the
  // remaining sinks are skipped.
  template <class F, class Stop>
  void Broadcast(F&& f, Stop&& stop) const {
    com::ComPtr<IUnknown> sink;
    size_t slots = 0;
    while (this->SinkAt(slots, &sink)) ++slots;
    for (size_t i = 0; i < slots && this->SinkAt(i, &sink); ++i) {
      if (stop()) return;
      if (sink) f(static_cast<Sink*>(sink.Get()));
    }
  }
};

// Keeps only the newest of nested broadcasts of one value going: each new
// broadcast takes the next generation, and a broadcast whose generation is no
// longer the newest calls no further sink. So a sink that sets the value
// again from inside its notification (once or several times) leaves every
// sink with the newest value last, and the interrupted broadcasts stop.
class NewestOnly {
 public:
  // The generation of a broadcast that starts now.
  uint64_t Begin() { return ++generation_; }
  // Whether a broadcast of `generation` must stop.
  bool Superseded(uint64_t generation) const { return generation != generation_; }

 private:
  uint64_t generation_ = 0;
};

}  // namespace frame_listener
