import type { ReactNode } from 'react';

/** A form field: its visible label names the control; an optional value text sits at the label's right. */
export function Field({ id, label, value, children }: { id: string; label: string; value?: string; children: ReactNode }) {
  return (
    <div className="dialog-field">
      <div className="dialog-label">
        <label htmlFor={id}>{label}</label>
        {value !== undefined && <span className="dialog-value">{value}</span>}
      </div>
      {children}
    </div>
  );
}
