import { describe, expect, it } from 'vitest';
import { accentVariables, backgroundFilter, resolveAppearance } from './appearance';

describe('appearance', () => {
  it.each([
    ['dark', false, 'dark'],
    ['light', false, 'light'],
    ['system', true, 'light'],
    ['system', false, 'dark'],
    ['anything', true, 'dark'],
  ])('%s with a light preference %s resolves to %s', (setting, light, expected) => {
    expect(resolveAppearance(setting, () => light)).toBe(expected);
  });

  it.each([
    ['#6355F5', 'rgba(99, 85, 245, 0.42)', 'rgba(99, 85, 245, 0.22)'],
    ['#12ab34', 'rgba(18, 171, 52, 0.42)', 'rgba(18, 171, 52, 0.22)'],
    ['#12ab', 'rgba(99, 85, 245, 0.42)', 'rgba(99, 85, 245, 0.22)'],
    ['#zzzzzz', 'rgba(99, 85, 245, 0.42)', 'rgba(99, 85, 245, 0.22)'],
  ])('accent %s', (accent, glow, soft) => {
    expect(accentVariables(accent)).toEqual({
      '--accent': accent,
      '--accent-hover': accent,
      '--accent-glow': glow,
      '--accent-soft': soft,
    });
  });

  it.each([
    ['horizon', 'dark', 'saturate(1.08) brightness(0.96)'],
    ['horizon', 'light', 'saturate(0.9) brightness(1.42) contrast(0.9)'],
    ['first-light', 'dark', 'hue-rotate(-58deg) saturate(1.08) brightness(0.96)'],
    ['first-light', 'light', 'hue-rotate(-52deg) saturate(0.95) brightness(1.42) contrast(0.92)'],
    ['unknown', 'dark', 'saturate(1.08) brightness(0.96)'],
  ] as const)('background filter of %s in %s', (theme, appearance, filter) => {
    expect(backgroundFilter(theme, appearance)).toBe(filter);
  });
});
