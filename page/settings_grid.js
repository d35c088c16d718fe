// The native settings grid that replaces the front-end's grid of tiles.

function installNativeSettingsGrid() {
  return false;
}

function renderNativeSettingsGrid() {}

function scheduleNativeSettingsGridInstall() {}

function installNativeSettingsGridClickSync() {}
