/*
 * Wakes the thread's event dispatcher before the nested loop starts, ending its first sleep at
 * once.
 */
#include <user/nested_loop.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>

namespace user {

void RunNestedLoop(QEventLoop& loop) {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  loop.exec();
}

}  // namespace user
