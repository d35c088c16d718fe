// Re-installs the settings grid after the front-end re-renders.

function installNativeSettingsGridObserver() {}
