#include <gdk/gdk.h>

#include <vector>

#include "platform/ui/queued_input.h"

namespace zelvo::platform::ui {
namespace {

bool IsUserInput(GdkEventType type) {
  switch (type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_DELETE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DropQueuedUserInput() {
  // gdk_event_get takes in what the display server has sent meanwhile, too.
  std::vector<GdkEvent*> kept;
  while (GdkEvent* event = gdk_event_get()) {
    if (IsUserInput(event->type)) {
      gdk_event_free(event);
    } else {
      kept.push_back(event);
    }
  }
  // The rest goes back in its order (gdk_event_put queues a copy).
  for (GdkEvent* event : kept) {
    gdk_event_put(event);
    gdk_event_free(event);
  }
}

}  // namespace zelvo::platform::ui
