// The window manager: windows, message queues and timers.
#pragma once

#include <user/message.h>
#include <user/message_ids.h>
#include <user/queue.h>
#include <user/timer.h>
#include <user/window.h>
