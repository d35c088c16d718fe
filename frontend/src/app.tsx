import { useEffect } from 'preact/hooks';
import { ModeSheet } from './components/ModeSheet';
import { Toast } from './components/Toast';
import { language } from './i18n/locale';
import { currentRoute, navigate, type Route } from './state/router';
import { loggedIn } from './api/session';
import { useValue } from './state/signal';
import { Home } from './screens/Home';
import { Login } from './screens/Login';
import { Me } from './screens/Me';
import { Notices } from './screens/Notices';
import { Orders } from './screens/Orders';
import { Plans } from './screens/Plans';
import { Profile } from './screens/Profile';
import { RoutePage } from './screens/RoutePage';

const screens: Record<Exclude<Route, 'login'>, () => preact.JSX.Element> = {
  home: Home,
  route: RoutePage,
  me: Me,
  plans: Plans,
  profile: Profile,
  orders: Orders,
  notices: Notices,
};

export function App() {
  const route = useValue(currentRoute);
  const signedIn = useValue(loggedIn);
  useValue(language);

  // Signed out, every route shows the login; signed in, the login and
  // unknown routes show home.
  const shown: Route = !signedIn ? 'login' : !route || route === 'login' ? 'home' : route;
  useEffect(() => {
    if (shown !== route) navigate(shown, { replace: true });
  }, [shown, route]);

  const Screen = shown === 'login' ? Login : screens[shown];
  return (
    <>
      <Screen />
      <ModeSheet />
      <Toast />
    </>
  );
}
