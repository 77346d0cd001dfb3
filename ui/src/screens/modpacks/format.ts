/** A download count written compactly: 1.2M, 1.0K, 999. */
export function compactCount(n: number): string {
  if (n >= 1_000_000) return `${(n / 1_000_000).toFixed(1)}M`;
  if (n >= 1_000) return `${(n / 1_000).toFixed(1)}K`;
  return String(Math.trunc(n));
}

const SOURCE_LABELS: Record<string, string> = {
  modrinth: 'Modrinth',
  curseforge: 'CurseForge',
  imported: 'Imported',
};

/** The label and the colour class of an instance's source pill. */
export function sourcePill(source: string): { label: string; tone: string } {
  const label = SOURCE_LABELS[source];
  return label ? { label, tone: source } : { label: 'Custom', tone: source || 'custom' };
}
