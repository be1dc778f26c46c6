// A start that fails before the window opens (the data folder in use by
// another wallet program, say) is shown in a dialog as well as on standard
// error: a wallet started from the desktop has no terminal to read.
#pragma once

#include <string>

namespace tavro::host {

// Shows `message` in an error dialog and returns once it is closed; does
// nothing without a display.
void showStartupError(const std::string& message);

}  // namespace tavro::host
