// Loads one panel answer for a screen, keeping the last answer per key so
// that coming back to a screen shows it at once while it is asked again.
import { useCallback, useEffect, useState } from 'preact/hooks';

const cache = new Map<string, unknown>();

export interface Remote<T> {
  data: T | undefined;
  error: string;
  loading: boolean;
  reload: () => void;
}

export function useRemote<T>(key: string, load: () => Promise<T>): Remote<T> {
  const [data, setData] = useState<T | undefined>(() => cache.get(key) as T | undefined);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(true);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    setLoading(true);
    load().then(
      (value) => {
        if (!live) return;
        cache.set(key, value);
        setData(value);
        setError('');
        setLoading(false);
      },
      (failure: unknown) => {
        if (!live) return;
        setError(failure instanceof Error ? failure.message : String(failure));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [key, attempt]);

  const reload = useCallback(() => setAttempt((value) => value + 1), []);
  return { data, error, loading, reload };
}

export function forgetRemote(): void {
  cache.clear();
}
