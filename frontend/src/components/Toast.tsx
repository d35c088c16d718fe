import { toast } from '../lib/toast';
import { useValue } from '../lib/signal';

export function Toast() {
  const current = useValue(toast);
  if (!current) return null;
  return (
    <div class="toast" role="status" key={current.id}>
      {current.text}
    </div>
  );
}
