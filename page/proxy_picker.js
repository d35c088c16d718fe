// The node picker and the clicks on the front-end's node-line card and route page.

function installProxyClickSync() {}
