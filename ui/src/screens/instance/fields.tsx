import type { ReactNode } from 'react';
import type { Choice } from './rules';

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

export function Select({ id, value, choices, onChange }: { id: string; value: string; choices: Choice[]; onChange: (v: string) => void }) {
  return (
    <select id={id} className="glass-select" value={value} onChange={(e) => onChange(e.target.value)}>
      {choices.map((c) => (
        <option key={c.value} value={c.value}>
          {c.label}
        </option>
      ))}
    </select>
  );
}
