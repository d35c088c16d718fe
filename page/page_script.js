// @ts-check
// The page script's entry, which the build bundles into the one script the
// bridge injects at document start in every frame. The other modules only
// declare; the steps below install everything once per window, in this order:
// - the answer functions of the native bridge, first;
// - window.open, right after the native log function it reports to;
// - the virtual credential files and the local-storage hooks, which the error
//   forwarding must follow;
// - the forwarding of console warnings, errors and unhandled rejections;
// - fetch and XMLHttpRequest (top frame only), then the host modules
//   (process, the shell's globals, require) and the page API;
// - last, the bootstrap: window.clash, the screen adaptations' click handlers
//   and observer, and the timers that keep them in place.

import { installNativeBridgeAnswers } from "./bridge_runtime.js";
import { startNativePage } from "./bootstrap.js";
import { installErrorForwarding } from "./error_forwarding.js";
import { installExternalLinks } from "./external_links.js";
import { installHostModules } from "./host_modules.js";
import { claimPageWindow } from "./install_guard.js";
import { installLoginState } from "./login_state.js";
import { installPageApi } from "./page_api.js";
import { installRequestInterception } from "./request_interception.js";

if (claimPageWindow()) {
  installNativeBridgeAnswers();
  installExternalLinks();
  installLoginState();
  installErrorForwarding();
  installRequestInterception();
  installHostModules();
  installPageApi();
  startNativePage();
}
