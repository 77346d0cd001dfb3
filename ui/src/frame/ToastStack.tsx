import { CircleAlert, CircleCheck, Info } from 'lucide-react';
import type { Toast } from '../types';

const ICONS = { info: Info, success: CircleCheck, error: CircleAlert } as const;

export function ToastStack({ toasts }: { toasts: Toast[] }) {
  return (
    <div className="toast-stack" role="status" aria-live="polite">
      {toasts.map((t) => {
        const Icon = ICONS[t.kind] ?? Info;
        return (
          <div key={t.id} className={`toast toast-${t.kind}`} data-kind={t.kind}>
            <Icon size={16} className="toast-icon" data-meaning={t.kind} />
            <span className="toast-message">{t.message}</span>
          </div>
        );
      })}
    </div>
  );
}
