/*
 * Shows a failed start in a modal error dialog with a close button and waits in GTK's own dialog
 * loop until the user dismisses it.
 */
#include "host/gtk/startup_error.h"

#include <gtk/gtk.h>

#include "host/gtk/app_config.h"

namespace tavro::host {

void showStartupError(const std::string& message) {
  // gtk_init_check returns false when no display can be opened, and then the function returns
  // without showing anything.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                             "Tavro Wallet could not start");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kProductName);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace tavro::host
