import { signal } from './signal';

export const toast = signal<{ text: string; id: number } | null>(null);

let timer = 0;
let counter = 0;

export function showToast(text: string): void {
  toast.value = { text, id: ++counter };
  window.clearTimeout(timer);
  timer = window.setTimeout(() => {
    toast.value = null;
  }, 2200);
}
