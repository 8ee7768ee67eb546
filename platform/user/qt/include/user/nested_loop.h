// A Qt event loop run inside the handler of a queued event.
#pragma once

class QEventLoop;

namespace user {

// Runs `loop` until it quits. Qt's loop sleeps until something new is posted,
// so events queued behind the one being handled would wait for that, though
// the loop may wait for one of them (the web engine's next work is such an
// event, and the engine posts no more until it has run). The loop is woken
// once at its start so that it delivers them.
void RunNestedLoop(QEventLoop& loop);

}  // namespace user
