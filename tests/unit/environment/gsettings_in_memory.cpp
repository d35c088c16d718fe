// Linked into every test program (and the benchmarks that drive the headless
// host with fake desktop programs): before main, the program's GSettings go
// to GLib's memory backend, which the client treats as no settings store, so
// neither the program nor the hosts it starts (they inherit the environment)
// can reach the machine's own desktop settings through dconf. A test of a
// real store starts its host with a GSETTINGS_BACKEND of its own.
#include <cstdlib>

namespace {

const bool gsettingsInMemory = [] { return ::setenv("GSETTINGS_BACKEND", "memory", 1) == 0; }();

}  // namespace
