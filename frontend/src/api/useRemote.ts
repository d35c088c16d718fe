// Loads one panel answer for a screen, keeping the last answer per key so
// that coming back to a screen shows it at once while it is asked again. A
// change of language asks again, so that the panel's words (its error
// messages above all) follow it.
import { useCallback, useEffect, useState } from 'preact/hooks';
import { language } from '../i18n/locale';
import { errorText } from './api';
import { useValue } from '../state/signal';

const cache = new Map<string, unknown>();

export interface Remote<T> {
  data: T | undefined;
  error: string;
  loading: boolean;
  reload: () => void;
}

export function useRemote<T>(key: string, load: () => Promise<T>): Remote<T> {
  const [data, setData] = useState<T | undefined>(() => cache.get(key) as T | undefined);
  const [failure, setFailure] = useState<unknown>(null);
  const [loading, setLoading] = useState(true);
  const [attempt, setAttempt] = useState(0);
  const shownLanguage = useValue(language);

  useEffect(() => {
    let live = true;
    setLoading(true);
    load().then(
      (value) => {
        if (!live) return;
        cache.set(key, value);
        setData(value);
        setFailure(null);
        setLoading(false);
      },
      (reason: unknown) => {
        if (!live) return;
        setFailure(reason ?? new Error(''));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [key, attempt, shownLanguage]);

  const reload = useCallback(() => setAttempt((value) => value + 1), []);
  // Worded when shown: a failure the front-end words itself follows the language.
  const error = failure === null ? '' : errorText(failure);
  return { data, error, loading, reload };
}

export function forgetRemote(): void {
  cache.clear();
}

// Two answers a screen needs together: data once both have it, the first
// failure, and a retry that asks for both.
export function bothRemote<A, B>(first: Remote<A>, second: Remote<B>): Remote<[A, B]> {
  const ready = first.data !== undefined && second.data !== undefined;
  return {
    data: ready ? [first.data as A, second.data as B] : undefined,
    error: first.error || second.error,
    loading: first.loading || second.loading,
    reload: () => {
      first.reload();
      second.reload();
    },
  };
}
