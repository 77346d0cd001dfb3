import type { GameVersionEntry } from '../../types';

export type VersionType = 'release' | 'snapshot' | 'all';
export const MAX_VERSION_ROWS = 60;

/** The rows shown: by type ("all" keeps every type), then by id text, in list order, at most 60. */
export function filterVersions(versions: readonly GameVersionEntry[], type: VersionType, text: string): GameVersionEntry[] {
  const needle = text.toLowerCase();
  const rows: GameVersionEntry[] = [];
  for (const v of versions) {
    if (type !== 'all' && v.type !== type) continue;
    if (!v.id.toLowerCase().includes(needle)) continue;
    rows.push(v);
    if (rows.length === MAX_VERSION_ROWS) break;
  }
  return rows;
}

/** A release time as a local date; nothing when empty or unreadable. */
export function localDate(releaseTime: string): string {
  if (!releaseTime) return '';
  const d = new Date(releaseTime);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleDateString();
}
