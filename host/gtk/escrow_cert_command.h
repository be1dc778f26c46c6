// The native command `save_escrow_cert` with the GTK save dialog.
#pragma once

#include <gtk/gtk.h>

#include "host/core/bridge.h"

namespace tavro::host {

// The command for the bridge: validates "cert", asks where to save it with
// a native save dialog over `parent`, writes it, and answers true (saved),
// false (cancelled) or an error message. The dialog opens on the main thread
// after the calling signal handler has returned.
Bridge::HostCommand makeSaveEscrowCertCommand(GtkWindow* parent);

}  // namespace tavro::host
