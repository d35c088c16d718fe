// @ts-check
// The install guard: the page script runs once per window. The first run marks
// the window; any later run into a window so marked installs nothing.

let claimedHere = false;

// Marks the window for this run; false when an earlier run (or the host) has
// marked it already.
export function claimPageWindow() {
  if (window.__LUMOX_NATIVE_BRIDGE_INSTALLED__) return false;
  window.__LUMOX_NATIVE_BRIDGE_INSTALLED__ = true;
  window.__LUMOX_NATIVE__ = true;
  claimedHere = true;
  return true;
}

// Whether this run of the script is the one that marked the window.
export function claimedByThisRun() {
  return claimedHere;
}
