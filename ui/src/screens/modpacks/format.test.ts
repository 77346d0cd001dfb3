import { describe, expect, it } from 'vitest';
import { compactCount, sourcePill } from './format';

describe('compact counts', () => {
  it.each([
    [1_234_567, '1.2M'],
    [1_000_000, '1.0M'],
    [999_999, '1000.0K'],
    [1_000, '1.0K'],
    [999, '999'],
    [0, '0'],
  ])('%i is written %s', (n, text) => expect(compactCount(n)).toBe(text));
});

describe('source pills', () => {
  it.each([
    ['modrinth', 'Modrinth', 'modrinth'],
    ['curseforge', 'CurseForge', 'curseforge'],
    ['imported', 'Imported', 'imported'],
    ['custom', 'Custom', 'custom'],
    ['', 'Custom', 'custom'],
    ['prism', 'Custom', 'prism'],
  ])('source %j reads %s', (source, label, tone) => expect(sourcePill(source)).toEqual({ label, tone }));
});
