import { useEffect, useState } from 'preact/hooks';
import { t } from '../i18n/locale';
import { desktop, type TrafficReading } from '../platform/desktop';
import { formatBytes, formatSpeed } from '../platform/format';
import { proxyEnabled } from '../state/proxy';
import { useValue } from '../state/signal';

const noTraffic: TrafficReading = { up: 0, down: 0, sessionUp: 0, sessionDown: 0 };

function readingOf(event: Event): TrafficReading | null {
  const detail = (event as CustomEvent<Partial<TrafficReading>>).detail;
  if (!detail || typeof detail !== 'object') return null;
  const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0);
  return { up: count(detail.up), down: count(detail.down), sessionUp: count(detail.sessionUp), sessionDown: count(detail.sessionDown) };
}

// Up and down speed and the session's data while connected. The shell
// streams them only while asked to: from when home shows until it is left,
// the page is hidden or the connection ends.
export function TrafficMeter() {
  const enabled = useValue(proxyEnabled);
  const [reading, setReading] = useState<TrafficReading>(noTraffic);
  const watchable = desktop.canWatchTraffic();

  useEffect(() => {
    if (!enabled || !watchable) return undefined;
    setReading(noTraffic);
    const onTraffic = (event: Event) => {
      const next = readingOf(event);
      if (next) setReading(next);
    };
    const watch = (on: boolean) => void Promise.resolve(desktop.watchTraffic(on)).catch(() => undefined);
    const followVisibility = () => watch(document.visibilityState === 'visible');
    window.addEventListener('lumox-traffic', onTraffic);
    document.addEventListener('visibilitychange', followVisibility);
    followVisibility();
    return () => {
      window.removeEventListener('lumox-traffic', onTraffic);
      document.removeEventListener('visibilitychange', followVisibility);
      watch(false);
    };
  }, [enabled, watchable]);

  if (!enabled || !watchable) return null;
  const sides = [
    { direction: 'up', arrow: '↑', label: t('upload'), speed: reading.up, session: reading.sessionUp },
    { direction: 'down', arrow: '↓', label: t('download'), speed: reading.down, session: reading.sessionDown },
  ];
  return (
    <div class="traffic-meter" data-traffic-meter role="group" aria-label={t('liveTraffic')}>
      {sides.map((side) => (
        <div class="meter-side" data-direction={side.direction} key={side.direction} role="group" aria-label={side.label} title={side.label}>
          <span class="meter-speed">
            <span class={`meter-arrow is-${side.direction}`} aria-hidden="true">
              {side.arrow}
            </span>
            <strong>{formatSpeed(side.speed)}</strong>
          </span>
          <span class="meter-session">{t('sessionData', { amount: formatBytes(side.session) })}</span>
        </div>
      ))}
    </div>
  );
}
