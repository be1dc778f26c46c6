/*
 * Builds the bridge command that saves an escrow certificate. The handler checks that the
 * arguments carry a string "cert", then defers to the main loop. There, saveEscrowCert writes the
 * certificate to a location picked in a native GTK save dialog. The dialog helper returns nullopt
 * on cancel and throws Error when the chosen file has no local path. Error messages reach the page
 * through reject; any other exception becomes a fixed message.
 */
#include "host/gtk/escrow_cert_command.h"

#include <filesystem>
#include <optional>

#include "host/core/escrow_cert_save.h"
#include "host/gtk/main_thread.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

// Shows the save dialog and waits for the user; nullopt when cancelled.
std::optional<std::filesystem::path> chooseCertLocation(GtkWindow* parent) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Save escrow.cert", parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_current_name(chooser, "escrow.cert");
  // Picking an existing name makes the dialog ask before the file is replaced.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Escrow certificate");
  gtk_file_filter_add_pattern(filter, "*.cert");
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference

  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
  std::optional<std::filesystem::path> chosen;
  bool notLocal = false;
  // Any other response, such as cancel or closing the dialog, leaves `chosen` empty, which the
  // caller treats as cancelled.
  if (response == GTK_RESPONSE_ACCEPT) {
    GFile* file = gtk_file_chooser_get_file(chooser);
    char* path = file ? g_file_get_path(file) : nullptr;
    if (path) {
      chosen = std::filesystem::path(path);
    } else {
      notLocal = true;
    }
    g_free(path);
    if (file) g_object_unref(file);
  }
  g_object_unref(dialog);
  // The throw comes only after the dialog reference is dropped, so the error path does not leak
  // it.
  if (notLocal) throw Error("Could not save escrow.cert.");
  return chosen;
}

}  // namespace

Bridge::HostCommand makeSaveEscrowCertCommand(GtkWindow* parent) {
  return [parent](nlohmann::json args, std::function<void(nlohmann::json)> resolve,
                  std::function<void(std::string)> reject) {
    if (!args.is_object() || !args.contains("cert") || !args["cert"].is_string()) {
      reject("missing text argument \"cert\"");
      return;
    }
    std::string cert = args["cert"].get<std::string>();
    // The dialog must not open inside the bridge's call, so it waits for an idle turn of the main
    // loop.
    runLaterOnMainThread([parent, cert = std::move(cert), resolve = std::move(resolve),
                          reject = std::move(reject)] {
      try {
        resolve(saveEscrowCert(cert, [parent] { return chooseCertLocation(parent); }));
      } catch (const Error& error) {
        reject(error.what());
      } catch (const std::exception&) {
        reject("Could not save escrow.cert.");
      }
    });
  };
}

}  // namespace tavro::host
