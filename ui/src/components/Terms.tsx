import type { ReactNode } from 'react';

// A hyphenated term: "AES-256-GCM", "in-game", "device-code", "R-Shift".
const TERM = /([A-Za-z0-9][\w.]*(?:-[\w.]*[A-Za-z0-9])+)/;

/** The text with each hyphenated term kept on one line: a line never breaks at a term's own hyphen. */
export function keepTerms(text: string): ReactNode {
  const parts = text.split(TERM);
  if (parts.length === 1) return text;
  return parts.map((part, i) =>
    i % 2 === 1 ? (
      <span key={i} className="nowrap">
        {part}
      </span>
    ) : (
      part
    ),
  );
}
