// The track-and-knob switch of the settings tiles; the knob is the track's
// first child so the shell can restyle both.
export function Switch({ on, label }: { on: boolean; label?: string }) {
  return (
    <span class={on ? 'switch is-on' : 'switch'} role="switch" aria-checked={on ? 'true' : 'false'} aria-label={label}>
      <span class="switch-knob" />
    </span>
  );
}
