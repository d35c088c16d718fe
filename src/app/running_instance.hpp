#pragma once

#include <gio/gio.h>

#include <string>

namespace lumox {

// A second launch for a data folder: asks the instance that owns the
// application id to present its window, and waits for its answer, so a name
// held by some other program is told apart from a running Lumox. Returns
// whether the running instance answered; otherwise `problem` says why.
bool presentRunningInstance(GApplication* application, std::string& problem);

// Whether some connection owns `name` on the session bus.
bool busNameHasOwner(const std::string& name);

// Says why the app cannot start on standard error, and in a dialog when a
// display is there (a launch from the desktop has no terminal to read).
void reportStartFailure(const std::string& text);

}  // namespace lumox
