import { toast } from '../state/toast';
import { useValue } from '../state/signal';

export function Toast() {
  const current = useValue(toast);
  if (!current) return null;
  return (
    <div class="toast" role="status" key={current.id}>
      {current.text}
    </div>
  );
}
