import type { AccountView, UpdateCheckResult } from '../../types';

export const ACCENT_SWATCHES = ['#6355F5', '#8B5CF6', '#3B82F6', '#EC4899', '#F97316', '#10B981', '#EAB308'];

/** A typed accent is saved only as "#" and exactly six hexadecimal digits (after trimming). */
export function typedAccent(text: string): string | null {
  const t = text.trim();
  return /^#[0-9a-fA-F]{6}$/.test(t) ? t : null;
}

/** The installed companion-mod versions shown on the status card, with their defaults. */
export function visualsVersions(check: UpdateCheckResult | null): { current: string; next: string } {
  const mods = check?.installedMods ?? {};
  return { current: mods['1.21.11'] || '2.0.0', next: mods['26.x'] || '1.0.0' };
}

export type UpdateStatus = { text: string; tone: 'pending' | 'ok' | 'offline' | 'plain'; dot: 'needs' | 'ready' | 'running' };

export function updateStatus(check: UpdateCheckResult | null): UpdateStatus {
  if (check?.updateAvailable) return { text: `${check.items.length} update(s) ready to install`, tone: 'pending', dot: 'needs' };
  if (check && check.reachable) return { text: 'Up to date (SHA-256 verified)', tone: 'ok', dot: 'ready' };
  if (check) return { text: 'Offline / update server unreachable', tone: 'offline', dot: 'ready' };
  return { text: 'Ready (connect your update website URL below)', tone: 'ok', dot: 'ready' };
}

/**
 * The short update state beside the release: "Up to date" only when the last check answered and found nothing to
 * install; else what the state is, in the words of the Updates section where it has them.
 */
export function releaseStatus(check: UpdateCheckResult | null, checking: boolean): UpdateStatus {
  if (check?.updateAvailable) return updateStatus(check);
  if (checking) return { text: 'Checking for updates...', tone: 'plain', dot: 'running' };
  if (check?.reachable) return { text: 'Up to date', tone: 'plain', dot: 'ready' };
  if (check) return { text: 'Offline / update server unreachable', tone: 'offline', dot: 'needs' };
  return { text: 'Not checked for updates yet', tone: 'plain', dot: 'needs' };
}

/**
 * The account the page shows as active after a removal: the one that was active while it remains,
 * else the first that remains (what the native side chose), else none.
 */
export function activeAfterRemove(remaining: readonly AccountView[], activeId: string | null | undefined): string {
  if (activeId && remaining.some((a) => a.id === activeId)) return activeId;
  return remaining[0]?.id ?? '';
}

export const ramLabel = (mb: number) => `${(mb / 1024).toFixed(1)} GB`;
