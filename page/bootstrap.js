// Starts everything, last of all the parts: the page API, the screen
// adaptations' click handlers and observer, and the timers that keep them in
// place while the front-end renders.

function applyNativeSettingsToScreens(settings) {
  installNativeSettingsGrid();
  markNativeMode(nativeCanonicalMode(settings.mode));
  markNativeStartup(settings.autoLaunch === true);
  markNativeTun(settings.tun === true);
  renderNativeSettingsGrid();
}

function repeatNative(fn, everyMs, times) {
  let runs = 0;
  const timer = setInterval(function () {
    runs += 1;
    if (runs >= times) clearInterval(timer);
    fn();
  }, everyMs);
}

installClashBridge();
installProxyClickSync();
installNativeConnectClickSync();
installNodeReplacementSync();
installModeClickSync();
installStartupClickSync();
installTunClickSync();
installNativeSettingsGridClickSync();
installNativeSettingsGridObserver();
setInterval(function () {
  installClashBridge();
  installLumoxApi();
}, 1000);

try {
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
