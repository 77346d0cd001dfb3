import { describe, expect, it } from 'vitest';
import { sizeText, updateBarPercent } from './format';

describe('update sizes and bar', () => {
  it.each([
    [1_572_864, '1.5 MB'],
    [1_048_576, '1.0 MB'],
    [1_048_575, '1024 KB'],
    [1_536, '2 KB'],
    [1_024, '1 KB'],
    [512, '512 B'],
    [0, ''],
    [-5, ''],
    [null, ''],
  ])('%j bytes read %j', (bytes, text) => expect(sizeText(bytes)).toBe(text));

  it.each([
    [0, 4],
    [2, 4],
    [57, 57],
    [130, 100],
    [Number.NaN, 4],
  ])('a progress of %j fills %j %%', (p, w) => expect(updateBarPercent(p)).toBe(w));
});
