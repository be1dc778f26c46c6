/*
 * Pins the command allow-list. isCommandGranted grants only to the window labelled exactly "main".
 * It allows the named commands in the table and "engine."- or "chat."-prefixed commands with a
 * non-empty rest, and refuses near-miss names, other cases and dialog or plugin commands.
 * commandRefusedMessage appends the refused command's name to a fixed prefix.
 */
#include "host/core/permissions.h"

#include <gtest/gtest.h>

namespace tavro::host {
namespace {

TEST(Permissions, OnlyTheMainWindowHoldsGrants) {
  struct Case {
    const char* label;
    const char* command;
    bool granted;
  };
  const Case cases[] = {
      {"main", "save_escrow_cert", true},
      {"main", "copy_secret", true},
      {"main", "download_secret_file", true},
      {"main", "take_payment_link", true},
      {"second", "take_payment_link", false},
      {"second", "copy_secret", false},
      {"main", "engine.init", true},
      {"main", "engine.exists", true},
      {"main", "chat.send", true},
      {"main", "dialog", false},
      {"main", "dialog_save", false},
      {"main", "dialog.open", false},
      {"main", "plugin:dialog|message", false},
      {"main", "save_escrow_cert2", false},
      {"main", "Save_escrow_cert", false},
      {"main", "engine.", false},
      {"main", "engineinit", false},
      {"main", "", false},
      {"main", "open_url", false},
      {"second", "save_escrow_cert", false},
      {"second", "engine.init", false},
      {"second", "chat.send", false},
      {"Main", "save_escrow_cert", false},
      {"", "engine.init", false},
  };
  // Both the label and the command are printed on failure, because the same command flips between
  // granted and refused depending on the label.
  for (const Case& c : cases) {
    EXPECT_EQ(isCommandGranted(c.label, c.command), c.granted) << c.label << " " << c.command;
  }
}

TEST(Permissions, RefusalNamesTheCommand) {
  EXPECT_EQ(commandRefusedMessage("dialog_save"), "command not allowed: dialog_save");
}

}  // namespace
}  // namespace tavro::host
