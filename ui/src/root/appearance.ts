// Appearance, theme and accent: how the settings turn into the page's look.

export type ResolvedAppearance = 'dark' | 'light';

/** "system" follows the web view's colour-scheme preference at the moment it is asked. */
export function resolveAppearance(setting: string, prefersLight: () => boolean): ResolvedAppearance {
  if (setting === 'system') return prefersLight() ? 'light' : 'dark';
  return setting === 'light' ? 'light' : 'dark';
}

export function prefersLightScheme(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-color-scheme: light)').matches
    : false;
}

/** The accent's red, green and blue; anything but "#" and six hex digits gives the default purple. */
export function accentRgb(accent: string): [number, number, number] {
  const hex = accent.replace(/#/g, '');
  if (hex.length === 6 && /^[0-9a-fA-F]{6}$/.test(hex)) {
    return [parseInt(hex.slice(0, 2), 16), parseInt(hex.slice(2, 4), 16), parseInt(hex.slice(4, 6), 16)];
  }
  return [99, 85, 245];
}

export function accentVariables(accent: string): Record<string, string> {
  const [r, g, b] = accentRgb(accent);
  return {
    '--accent': accent,
    '--accent-hover': accent,
    '--accent-glow': `rgba(${r}, ${g}, ${b}, 0.42)`,
    '--accent-soft': `rgba(${r}, ${g}, ${b}, 0.22)`,
  };
}

export function applyAppearance(root: HTMLElement, appearance: ResolvedAppearance, accent: string): void {
  root.setAttribute('data-appearance', appearance);
  for (const [name, value] of Object.entries(accentVariables(accent))) root.style.setProperty(name, value);
}

export function backgroundFilter(theme: string, appearance: ResolvedAppearance): string {
  if (theme === 'first-light') {
    return appearance === 'light'
      ? 'hue-rotate(-52deg) saturate(0.95) brightness(1.42) contrast(0.92)'
      : 'hue-rotate(-58deg) saturate(1.08) brightness(0.96)';
  }
  return appearance === 'light' ? 'saturate(0.9) brightness(1.42) contrast(0.9)' : 'saturate(1.08) brightness(0.96)';
}

export function tintBackground(accent: string, appearance: ResolvedAppearance): string {
  return appearance === 'light'
    ? `radial-gradient(circle at 18% 60%, ${accent}26, transparent 55%), ` +
        'linear-gradient(180deg, rgba(255,255,255,0.22), rgba(255,255,255,0.08) 60%, rgba(255,255,255,0.18))'
    : `radial-gradient(circle at 18% 62%, ${accent}33, transparent 50%), ` +
        'linear-gradient(180deg, rgba(8,7,22,0.34), rgba(8,7,22,0.12) 55%, rgba(8,7,22,0.36))';
}
