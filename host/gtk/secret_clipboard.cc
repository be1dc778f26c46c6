#include "host/gtk/secret_clipboard.h"

#include <utility>

#include "host/core/secret_copy.h"
#include "sdk/secure_memory.h"

namespace tavro::host {
namespace {

enum TargetInfo : guint { kText = 1, kPasswordHint = 2 };

// Clipboard managers of the KDE family (and others that follow it) keep no
// history of an entry that offers this target with the value "secret".
constexpr char kPasswordHintTarget[] = "x-kde-passwordManagerHint";
constexpr char kPasswordHintValue[] = "secret";

}  // namespace

SecretClipboard::SecretClipboard(std::chrono::milliseconds lifetime)
    : lifetime_(lifetime), clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {}

SecretClipboard::~SecretClipboard() { clear(); }

void SecretClipboard::copy(std::string text) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, kText);
  gtk_target_list_add(list, gdk_atom_intern_static_string(kPasswordHintTarget), 0, kPasswordHint);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  // Replacing our own earlier copy calls released() for it first.
  const bool set = gtk_clipboard_set_with_data(clipboard_, targets, static_cast<guint>(count), provide,
                                               released, this);
  gtk_target_table_free(targets, count);
  if (!set) {
    sdk::secureWipe(text);
    return;
  }
  sdk::secureWipe(secret_);
  secret_ = std::move(text);
  owned_ = true;
  walletOpen_.reset();  // the next observed state says where the wallet stands
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = g_timeout_add(
      static_cast<guint>(lifetime_.count()),
      [](gpointer self) -> gboolean {
        auto* clipboard = static_cast<SecretClipboard*>(self);
        clipboard->timer_ = 0;
        clipboard->clear();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SecretClipboard::clear() {
  // Only the owner may clear: gtk_clipboard_clear() on a clipboard another
  // program owns would do nothing, and we must not empty theirs.
  if (owned_) gtk_clipboard_clear(clipboard_);
  forget();
}

void SecretClipboard::observeState(std::string_view pushText) {
  if (!owned_) return;  // reading the state costs nothing while we hold no secret
  const std::optional<bool> open = walletOpenInPush(pushText);
  if (lockedBetween(walletOpen_, open)) clear();
  if (open) walletOpen_ = open;
}

void SecretClipboard::provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer self) {
  const auto* clipboard = static_cast<SecretClipboard*>(self);
  if (info == kPasswordHint) {
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(kPasswordHintValue), sizeof kPasswordHintValue - 1);
    return;
  }
  gtk_selection_data_set_text(data, clipboard->secret_.data(), static_cast<gint>(clipboard->secret_.size()));
}

void SecretClipboard::released(GtkClipboard*, gpointer self) { static_cast<SecretClipboard*>(self)->forget(); }

void SecretClipboard::forget() {
  owned_ = false;
  sdk::secureWipe(secret_);
  secret_.clear();
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
}

}  // namespace tavro::host
