// The window manager: windows, message queues, timers, painting and input.
#pragma once

#include <user/controls.h>
#include <user/cursor.h>
#include <user/dialog.h>
#include <user/geometry.h>
#include <user/input.h>
#include <user/menu.h>
#include <user/message.h>
#include <user/message_ids.h>
#include <user/paint.h>
#include <user/presenter.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/tooltip.h>
#include <user/window.h>
#include <user/window_state.h>
