import type { UpdateItem } from '../../types';

/** Size of a download: "1.5 MB", "3 KB", "512 B"; empty for none or not positive. */
export function sizeText(bytes: number | null | undefined): string {
  if (bytes == null || !(bytes > 0)) return '';
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} MB`;
  if (bytes >= 1_024) return `${(bytes / 1_024).toFixed(0)} KB`;
  return `${bytes} B`;
}

/** The width of the update bar in percent: never below 4, never above 100. */
export function updateBarPercent(percent: number): number {
  if (!Number.isFinite(percent)) return 4;
  return Math.min(100, Math.max(4, percent));
}

export function totalSize(items: readonly UpdateItem[]): number {
  return items.reduce((sum, i) => sum + (i.sizeBytes > 0 ? i.sizeBytes : 0), 0);
}
