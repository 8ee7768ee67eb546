// Tells the presenter, when there is one, what changed.
#pragma once

#include <user/presenter.h>

namespace user {

void NotifyShown(HWND window, bool shown);
void NotifyMoved(HWND window, const RECT& rect);
void NotifyShapeChanged(HWND window);
void NotifySurfaceUpdated(HWND window, const RECT& area);
void NotifyDestroyed(HWND window);
void NotifyCursorChanged(HCURSOR cursor);
void NotifyStateChanged(HWND window, bool minimized, bool maximized);
void NotifyActivated(HWND window);
void NotifyIconChanged(HWND window, HICON small_icon, HICON big_icon);
void NotifyCaptureChanged(HWND window);
bool AskStartMoveOrSize(HWND window, int edge);
bool IsPresenterThread(DWORD thread);
// On the presenter's thread: runs its events (see Presenter::RunEvents) and
// answers true; false on any other thread or without a presenter.
bool RunPresenterEvents(DWORD thread, DWORD milliseconds);
// Wakes the presenter's wait when `thread` is the presenter's thread.
void WakePresenter(DWORD thread);
// The presenter's thread, around a wait that watches kernel handles too:
// while on, any kernel object's signal wakes the presenter.
void WakePresenterForSignals(bool on);

}  // namespace user
