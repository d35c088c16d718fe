import { desktop } from '../platform/desktop';
import { navigate } from './router';
import { clearLogin } from '../api/session';
import { proxyEnabled } from './proxy';
import { forgetRemote } from '../api/useRemote';

// Ends the session: disconnects, forgets the login and the panel's answers,
// and shows the login screen.
export async function logout(): Promise<void> {
  if (desktop.available()) {
    try {
      await desktop.closeProxy();
      proxyEnabled.value = false;
    } catch {
      // Logging out goes on; the proxy state follows the shell's next answer.
    }
  }
  clearLogin();
  forgetRemote();
  navigate('login', { replace: true });
}
