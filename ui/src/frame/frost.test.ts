import { describe, expect, it } from 'vitest';
import { filterSteps } from './frost';

const apply = (filter: string, rgb: number[]) => filterSteps(filter).reduce((p, step) => step(p), rgb);

describe('the frosted picture follows the scene filter', () => {
  const colour = [0.8, 0.3, 0.55];
  it.each([
    ['hue-rotate(360deg)', colour],
    ['saturate(1) brightness(1) contrast(1)', colour],
    ['brightness(0.5)', [0.4, 0.15, 0.275]],
    ['contrast(0)', [0.5, 0.5, 0.5]],
    ['saturate(0%)', [0.4245, 0.4245, 0.4245]],
  ])('%s', (filter, expected) => {
    apply(filter, colour).forEach((v, i) => expect(v).toBeCloseTo(expected[i], 3));
  });

  it('keeps channels in range and ignores unknown functions', () => {
    expect(apply('brightness(3) blur(4px)', colour)).toEqual([1, 0.8999999999999999, 1]);
  });
});
