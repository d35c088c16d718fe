// Which proxy core the desktop shell runs: the real mihomo core, the build's
// stand-in (which forwards every connection directly, so nothing is
// protected), or none. Asked of the shell's getCoreInfo; unknown without it.
import { signal } from '../state/signal';

export type CoreKind = 'mihomo' | 'standin' | 'none' | 'unknown';

interface CoreInfoApi {
  getCoreInfo?(): Promise<{ kind?: string } | null>;
}

export const coreKind = signal<CoreKind>('unknown');

export async function refreshCoreKind(): Promise<void> {
  const api = window.__lumox as CoreInfoApi | undefined;
  if (!api?.getCoreInfo) return;
  try {
    const kind = (await api.getCoreInfo())?.kind;
    coreKind.value = kind === 'mihomo' || kind === 'standin' || kind === 'none' ? kind : 'unknown';
  } catch {
    coreKind.value = 'unknown';
  }
}
