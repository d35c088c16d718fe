#pragma once

namespace lumox {

// The isolated script world that alone hears "nativeBridge" and "nativeLog".
inline constexpr const char* bridgeScriptWorld = "lumox";

// The relay injected into that world, top frame of lumoxnative://app/ only:
// it hands the page's "lumox-native-post" events (detail: the JSON text
// {"handler":…,"body":…}) to the named handler.
inline constexpr const char* pageRelayScript = R"js((function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) return;
  document.addEventListener("lumox-native-post", function (event) {
    if (typeof event.detail !== "string") return;
    var message;
    try {
      message = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    if (message === null || typeof message !== "object") return;
    var name = message.handler;
    if (name !== "nativeBridge" && name !== "nativeLog") return;
    handlers[name].postMessage(message.body);
  });
})();)js";

}  // namespace lumox
