// Choices of the instance dialogs, apart from drawing.
import type { GameVersionEntry } from '../../types';

export const FIXED_VERSIONS = ['1.21.4', '1.21.1', '1.20.4', '1.20.1', '1.19.4', '1.8.9'];
export const RELEASES_SHOWN = 45;

export interface Choice {
  value: string;
  label: string;
}

export const LOADERS: Choice[] = [
  { value: 'fabric', label: 'Fabric' },
  { value: 'vanilla', label: 'Vanilla' },
  { value: 'quilt', label: 'Quilt' },
  { value: 'neoforge', label: 'NeoForge' },
  { value: 'forge', label: 'Forge' },
];

export const JVM_PRESETS: Choice[] = [
  { value: 'velgar', label: "Velgar's Flags (G1GC)" },
  { value: 'zgc', label: 'Generational ZGC (Java 21+)' },
  { value: 'default', label: 'Default JVM' },
  { value: 'low', label: 'Low Memory (SerialGC)' },
];

export const RESOLUTIONS: Choice[] = [
  { value: '1920x1080', label: '1920 \u00d7 1080' },
  { value: '2560x1440', label: '2560 \u00d7 1440' },
  { value: '1280x720', label: '1280 \u00d7 720' },
  { value: '1600x900', label: '1600 \u00d7 900' },
];

/** Both dialogs refuse a name that is blank once trimmed with this message. */
export const BLANK_NAME = 'Enter a name for your instance.';

export const RAM_MIN = 2048;
export const RAM_MAX = 16384;
export const RAM_STEP = 512;

export const releasesOf = (versions: GameVersionEntry[]) => versions.filter((v) => v.type === 'release').map((v) => v.id);

/** The version entries of a dialog: the first 45 releases, or the fixed six while no release is known. */
export function versionChoices(versions: GameVersionEntry[], fixedWhenEmpty: boolean): string[] {
  const releases = releasesOf(versions).slice(0, RELEASES_SHOWN);
  return releases.length === 0 && fixedWhenEmpty ? FIXED_VERSIONS : releases;
}

/**
 * The entries a select shows for `value`: a value that is none of them comes first as its own entry, so the
 * field always shows what will be sent.
 */
export function withValue(choices: Choice[], value: string): Choice[] {
  return choices.some((c) => c.value === value) ? choices : [{ value, label: value }, ...choices];
}

export const plainChoices = (values: string[]): Choice[] => values.map((v) => ({ value: v, label: v }));

export const memoryText = (mb: number) => `${(mb / 1024).toFixed(1)} GB (${mb} MB)`;

/** New Instance's version after the list changed: kept while the list has it (any type), else the first release. */
export function keptVersion(current: string, versions: GameVersionEntry[]): string {
  const releases = releasesOf(versions);
  if (releases.length === 0 || versions.some((v) => v.id === current)) return current;
  return releases[0];
}

export const hasLoaderVersions = (loader: string) => loader === 'fabric' || loader === 'quilt';
