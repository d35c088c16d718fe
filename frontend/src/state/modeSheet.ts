// Whether the sheet of the three routing modes is open.
import { signal } from './signal';

export const modeSheetOpen = signal(false);

export function openModeSheet(): void {
  modeSheetOpen.value = true;
}

export function closeModeSheet(): void {
  modeSheetOpen.value = false;
}
