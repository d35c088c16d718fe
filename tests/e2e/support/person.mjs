// What a person does in the app's window, as clicks and keys at the places
// the front-end puts its controls (the window is a fixed 420 x 560), each
// step awaited through what the app then writes to its diagnostic log.
import { startPanel, waitFor } from './world.mjs';

// Window coordinates of the front-end's controls.
export const screen = {
  loginEmail: [210, 267],
  loginPassword: [190, 351],
  loginButton: [210, 411],
  loginButtonFill: [60, 411],
  connectButton: [210, 120],
  // Inside the round button, off its icon and label.
  connectButtonFill: [170, 120],
  nodeLine: [210, 285],
  // The mode card opens the sheet of the three modes, anchored at the
  // bottom: rows of 56 px, 8 px apart, 12 px above the edge.
  modeCard: [365, 355],
  modeChoice: { rule: [210, 392], global: [210, 456], direct: [210, 520] },
  // Right of the checked rule row's texts, left of its check mark.
  modeRuleRowFill: [330, 392],
  pickerBack: [28, 24],
  // The picker's rows are 52 px apart from the first one's middle.
  pickerRow: (index) => [200, 159 + 52 * index],
  // The status toast sits centred 24 px above the bottom edge; this is its
  // dark background left of a short text such as "已连接".
  toast: [180, 505],
  // The lasting note under the connect button, right of its texts.
  stateNote: [350, 266],
};

// Colours of the front-end's controls at those places.
export const colours = {
  loginButton: '#3457f5',
  connectIdle: '#ffffff',
  connected: '#4955f9',
  toast: '#171e2b',
  checkedMode: '#eaefff',
  connectionLostNote: '#fde8e8',
};

export const demoAccount = { email: 'alice@example.com', password: 'lumox-demo' };

// The panel the front-end reaches by default (the build's fallback address).
export function startDefaultPanel() {
  return startPanel(['--port', '38080']);
}

// Types into the field at `place`, replacing what it held.
async function fillField(app, place, text) {
  await app.click(...place);
  await app.key('ctrl+a', 'BackSpace');
  await app.typeText(text);
}

// Logs in with the demo account. Under load X input may drop or change a key;
// like a person who mistyped, it types both fields again when the panel
// refuses, or when the front-end sent nothing (it checks the fields first).
// Unless told that the provider refuses the subscription, it waits for the
// subscription's nodes on the home screen.
export async function logIn(app, { subscriptionRefused = false } = {}) {
  await app.mainWindow();
  await app.waitForLog(/native\.page\.loaded/);
  await waitFor('the login page on the screen', () => near(app.pixel(...screen.loginButtonFill), colours.loginButton));
  let from = app.logLength();
  for (let attempt = 1; ; attempt += 1) {
    await fillField(app, screen.loginEmail, demoAccount.email);
    await fillField(app, screen.loginPassword, demoAccount.password);
    await app.click(...screen.loginButton);
    let answer = '';
    try {
      answer = await app.waitForLog(/native\.http\.done: \S+\/passport\/auth\/login /, { from, timeoutMs: 15000 });
    } catch (error) {
      if (attempt === 3) throw error;
    }
    if (/ 200 /.test(answer) || attempt === 3) break;
    from = app.logLength();
  }
  if (subscriptionRefused) return;
  await app.waitForLog(/native\.subscribe\.sync\.ok/, { from, timeoutMs: 30000 });
  // The home screen has asked for the node list of the fresh subscription.
  await app.waitForLog(/native\.getServers\.ok/, { from, timeoutMs: 10000 });
  await waitFor('the home screen', () => near(app.pixel(...screen.connectButtonFill), colours.connectIdle, 3));
}

// Clicks the connect (or disconnect) button and resolves with the log line
// that ends the command.
export async function pressConnect(app, ending) {
  const from = app.logLength();
  await app.click(...screen.connectButton);
  return app.waitForLog(ending, { from, timeoutMs: 30000 });
}

// Whether a colour is near another (each channel within `tolerance`).
export function near(colour, target, tolerance = 24) {
  const channels = (text) => [1, 3, 5].map((at) => parseInt(text.slice(at, at + 2), 16));
  const [a, b] = [channels(colour), channels(target)];
  return a.every((value, index) => Math.abs(value - b[index]) <= tolerance);
}
