// Hash routes ("#/home", "#/route", …): the page is served from one
// index.html, so the route lives after the "#".
import { signal } from './signal';

export type Route = 'login' | 'home' | 'route' | 'me' | 'plans' | 'profile' | 'orders' | 'notices';

const known: Route[] = ['login', 'home', 'route', 'me', 'plans', 'profile', 'orders', 'notices'];

function parse(hash: string): Route | null {
  const name = hash.replace(/^#\/?/, '').split(/[/?]/)[0];
  return (known as string[]).includes(name) ? (name as Route) : null;
}

export const currentRoute = signal<Route | null>(parse(location.hash));

// The routes visited in this document, so that "back" knows whether there is
// an in-app screen to go back to (a reload starts it again).
const visited: string[] = [location.hash];

window.addEventListener('hashchange', () => {
  if (visited.length > 1 && visited[visited.length - 2] === location.hash) visited.pop();
  else visited.push(location.hash);
  currentRoute.value = parse(location.hash);
});

export function navigate(route: Route, options: { replace?: boolean } = {}): void {
  const hash = `#/${route}`;
  if (location.hash === hash) return;
  if (options.replace) {
    history.replaceState(history.state, '', hash);
    visited[visited.length - 1] = hash;
    currentRoute.value = route;
  } else {
    location.hash = hash;
  }
}

// Back to the screen before, or to `fallback` when this one was opened directly.
export function goBack(fallback: Route): void {
  if (visited.length > 1) history.back();
  else navigate(fallback, { replace: true });
}
