#pragma once

namespace lumox {

// The isolated script world that alone hears "nativeBridge" and "nativeLog".
inline constexpr const char* bridgeScriptWorld = "lumox";

// The relay injected into that world, top frame of lumoxnative://app/ only:
// it hands the page's "lumox-native-post" events (detail: the JSON text
// {"handler":…,"body":…}) to the named handler, the body as JSON text.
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
    // The body goes on as JSON text: a plain string crosses to the app
    // process far cheaper than an object, which it would rebuild as script
    // values only to write them back as JSON.
    handlers[name].postMessage(JSON.stringify(message.body));
  });
})();)js";

}  // namespace lumox
