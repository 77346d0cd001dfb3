// The Home screen's rules, apart from drawing: which versions carry the companion mod, where a launch
// stands, and how sizes and counts are written.
import type { GameLogPayload, InstanceFile, LaunchProgressPayload } from '../../types';

export const LAUNCH_STEPS: { key: string; label: string }[] = [
  { key: 'game_files', label: 'Game files' },
  { key: 'java', label: 'Java' },
  { key: 'assets', label: 'Assets & Sounds' },
  { key: 'launch', label: 'Prepare' },
];

/** "1.21.11" exactly, or a version whose first part begins with a whole number of 26 or more. */
export function isCompanionCapable(mcVersion: string): boolean {
  if (mcVersion === '1.21.11') return true;
  const digits = /^\d*/.exec(mcVersion.split('.')[0])![0];
  return digits !== '' && Number(digits) >= 26;
}

export function isCompanionActive(instance: { vornVisuals: boolean; mcVersion: string }): boolean {
  return instance.vornVisuals && isCompanionCapable(instance.mcVersion);
}

export function isPreparing(progress: LaunchProgressPayload | null | undefined, running: boolean): boolean {
  return !!progress && progress.step !== 'running' && progress.step !== 'error' && !running;
}

/** 4 once running, the step's place while preparing, none without a record, for "error" or an unknown step. */
export function stepPosition(progress: LaunchProgressPayload | null | undefined): number | null {
  if (!progress) return null;
  if (progress.step === 'running') return LAUNCH_STEPS.length;
  const index = LAUNCH_STEPS.findIndex((s) => s.key === progress.step);
  return index < 0 ? null : index;
}

export type StepState = 'done' | 'active' | 'pending';

export function stepStates(progress: LaunchProgressPayload | null | undefined): StepState[] {
  const position = stepPosition(progress);
  const running = progress?.step === 'running';
  return LAUNCH_STEPS.map((_, i) => {
    if (position === null) return 'pending';
    if (running || i < position) return 'done';
    return i === position ? 'active' : 'pending';
  });
}

/** The bar's width in percent: the progress held within 3..100. */
export function barWidth(progress: number): number {
  const value = Number.isFinite(progress) ? progress : 0;
  return Math.min(100, Math.max(3, value));
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export const gigabytes = (mb: number) => (mb / 1024).toFixed(1);

export const modCountText = (n: number) => `${n} ${n === 1 ? 'mod' : 'mods'} installed`;

export const lineCountText = (n: number) => `${n} ${n === 1 ? 'line' : 'lines'}`;

export function loaderText(instance: { mcVersion: string; loader: string; loaderVersion: string }): string {
  const loader = instance.loader ? instance.loader[0].toUpperCase() + instance.loader.slice(1) : '';
  return `${instance.mcVersion} \u00b7 ${loader}${instance.loaderVersion ? ` ${instance.loaderVersion}` : ''}`;
}

export function filterMods(mods: InstanceFile[], filter: string): InstanceFile[] {
  const wanted = filter.toLowerCase();
  return wanted ? mods.filter((m) => m.displayName.toLowerCase().includes(wanted)) : mods;
}

/** The last-played part of the subtitle: the local date only. */
export function lastPlayedText(lastPlayed: string): string {
  if (!lastPlayed) return "You haven't played this one yet. Press Play to start.";
  const date = new Date(lastPlayed);
  return `Last played ${Number.isNaN(date.getTime()) ? lastPlayed : date.toLocaleDateString()}`;
}

export const OVERVIEW_LINES = 150;

export function overviewLines(lines: GameLogPayload[]): GameLogPayload[] {
  return lines.slice(-OVERVIEW_LINES);
}

/** The source pill's text; none for a custom (or unset) source. */
export function sourceLabel(source: string): string | null {
  if (!source || source === 'custom') return null;
  if (source === 'modrinth') return 'Modrinth Pack';
  if (source === 'curseforge') return 'CurseForge Pack';
  return 'Imported';
}
