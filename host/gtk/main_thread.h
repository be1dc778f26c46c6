// Moving work onto the GTK main thread.
#pragma once

#include <glib.h>

#include <functional>
#include <utility>

namespace tavro::host {

// Runs `task` on the main thread: at once when called there, else from the
// main loop at its next turn.
inline void runOnMainThread(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs `task` on the main thread at a later turn of the main loop, never
// inside the caller (e.g. to leave a signal handler before a dialog opens).
inline void runLaterOnMainThread(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tavro::host
