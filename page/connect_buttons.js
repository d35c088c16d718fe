// The front-end's connect and disconnect buttons, driven natively.

function installNativeConnectClickSync() {}
