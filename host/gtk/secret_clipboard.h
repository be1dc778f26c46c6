// The desktop clipboard for secrets: writes a recovery phrase with GTK,
// marked for clipboard managers as a password, and takes it off again after
// its lifetime, when the wallet locks and when the window closes — each time
// only while the clipboard still holds our text, so a later copy (ours or
// another program's) is never wiped.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::host {

class SecretClipboard {
 public:
  explicit SecretClipboard(std::chrono::milliseconds lifetime);
  ~SecretClipboard();  // clears a secret still on the clipboard
  SecretClipboard(const SecretClipboard&) = delete;
  SecretClipboard& operator=(const SecretClipboard&) = delete;

  // Puts `text` on the clipboard in place of anything there, and clears it
  // after the lifetime unless something else has been copied since. A later
  // copy replaces an earlier one and its own lifetime applies. Feed the
  // latest state right after, so a lock that follows is seen. Main thread.
  void copy(std::string text);

  // Takes our secret off the clipboard if it is still there. Main thread.
  void clear();

  // Feeds a pushed engine state: a wallet that was open and is no longer
  // clears the secret. Main thread.
  void observeState(std::string_view pushText);

 private:
  static void provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer self);
  static void released(GtkClipboard*, gpointer self);
  void forget();

  const std::chrono::milliseconds lifetime_;
  GtkClipboard* clipboard_;
  std::string secret_;  // while we own the clipboard
  bool owned_ = false;
  guint timer_ = 0;
  std::optional<bool> walletOpen_;
};

}  // namespace tavro::host
