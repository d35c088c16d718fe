// @ts-check
// Starts everything, the last install step of the entry: the page API, the screen
// adaptations' click handlers and observer, and the timers that keep them in
// place while the front-end renders.

import { callNative, nativeLog } from "./bridge_runtime.js";
import { resetNativeLocaleCache } from "./localisation.js";
import { nativeLanguageKeys } from "./login_state.js";
import { checkNativeSystemTime } from "./native_http.js";
import { installClashBridge, installLumoxApi, mergeNativeSettings, nativeSettingsCache } from "./page_api.js";
import { refreshDisplayedCurrentProxy, scheduleProxyNamePatch } from "./proxy_display.js";
import { installProxyClickSync } from "./proxy_picker.js";
import {
  installNativeSettingsGrid, installNativeSettingsGridClickSync, renderNativeSettingsGrid,
  scheduleNativeSettingsGridInstall,
} from "./settings_grid.js";
import { installNativeSettingsGridObserver } from "./settings_grid_observer.js";
import {
  installModeClickSync, installStartupClickSync, installTunClickSync, markNativeMode, markNativeStartup, markNativeTun,
} from "./switch_sync.js";
import { installNativeConnectClickSync } from "./connect_buttons.js";
import { installNativeTrayChoiceSync, watchNativeLanguage } from "./shell_reports.js";
import { nativeCanonicalMode, refreshNativeModeState, showNativeModeState } from "./mode_state.js";
import { installNodeReplacementSync } from "./node_replacement.js";
import { nativeErrorMessage } from "./screen_dom.js";

export function applyNativeSettingsToScreens(settings) {
  installNativeSettingsGrid();
  markNativeMode(nativeCanonicalMode(settings.mode));
  markNativeStartup(settings.autoLaunch === true);
  markNativeTun(settings.tun === true);
  renderNativeSettingsGrid();
}

export function repeatNative(fn, everyMs, times) {
  let runs = 0;
  const timer = setInterval(function () {
    runs += 1;
    if (runs >= times) clearInterval(timer);
    fn();
  }, everyMs);
}

export function startNativePage() {
  installClashBridge();
  installProxyClickSync();
  installNativeConnectClickSync();
  installNodeReplacementSync();
  installModeClickSync();
  installStartupClickSync();
  installTunClickSync();
  installNativeTrayChoiceSync();
  installNativeSettingsGridClickSync();
  installNativeSettingsGridObserver();
  setInterval(function () {
    installClashBridge();
    installLumoxApi();
  }, 1000);

  try {
    watchNativeLanguage();
    callNative("getSettings", []).then(function (settings) {
      applyNativeSettingsToScreens(mergeNativeSettings(settings));
      showNativeModeState(nativeCanonicalMode(nativeSettingsCache().mode));
    }).catch(function () {
      // Without the settings the screens keep the front-end's own state.
    });

    for (const type of ["hashchange", "popstate"]) {
      window.addEventListener(type, function () {
        resetNativeLocaleCache();
        scheduleProxyNamePatch(type);
        scheduleNativeSettingsGridInstall();
      });
    }
    window.addEventListener("storage", function (event) {
      if (!event.key || !nativeLanguageKeys.includes(event.key)) return;
      resetNativeLocaleCache();
      scheduleNativeSettingsGridInstall();
    });
    window.addEventListener("pageshow", function () {
      resetNativeLocaleCache();
      scheduleProxyNamePatch("pageshow");
      setTimeout(function () {
        applyNativeSettingsToScreens(nativeSettingsCache());
      }, 120);
    });
    window.addEventListener("focus", function () {
      resetNativeLocaleCache();
      scheduleProxyNamePatch("focus");
      applyNativeSettingsToScreens(nativeSettingsCache());
      // The mode may have changed outside this page (the tray, another window).
      refreshNativeModeState().catch(function (error) {
        nativeLog("native.mode.refresh.error: " + nativeErrorMessage(error));
      });
    });

    repeatNative(function () {
      installNativeSettingsGrid();
      markNativeTun(nativeSettingsCache().tun === true);
      renderNativeSettingsGrid();
    }, 700, 4);
    repeatNative(refreshDisplayedCurrentProxy, 900, 2);
    setTimeout(function () {
      checkNativeSystemTime("startup");
    }, 3000);
  } catch {
    // A failure while setting up the timers ends the start-up quietly; the
    // page API and click handlers above are already in place.
  }
}
