import type { ReactNode } from 'react';

/**
 * Holds the width of the widest of `sizes` (each laid out invisibly in the same place as the shown content),
 * so a label that changes (Play and its states, On and Off) moves nothing beside it.
 */
export function SteadyWidth({ children, sizes, align = 'center' }: { children: ReactNode; sizes: ReactNode[]; align?: 'center' | 'start' }) {
  return (
    <span className={`steady${align === 'start' ? ' start' : ''}`}>
      <span className="steady-shown">{children}</span>
      {sizes.map((s, i) => (
        <span key={i} className="steady-ghost" aria-hidden="true">
          {s}
        </span>
      ))}
    </span>
  );
}
