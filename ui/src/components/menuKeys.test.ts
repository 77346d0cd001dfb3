import { describe, expect, it } from 'vitest';
import { menuMove } from './menuKeys';

describe('menuMove', () => {
  it('the arrows wrap around, Home and End go to the ends, other keys do nothing', () => {
    const cases: [string, number, number, number | null][] = [
      ['ArrowDown', 0, 5, 1],
      ['ArrowDown', 4, 5, 0],
      ['ArrowDown', -1, 5, 0],
      ['ArrowUp', 0, 5, 4],
      ['ArrowUp', 3, 5, 2],
      ['ArrowUp', -1, 5, 4],
      ['Home', 3, 5, 0],
      ['End', 1, 5, 4],
      ['ArrowDown', 0, 1, 0],
      ['ArrowDown', -1, 0, null],
      ['a', 2, 5, null],
      ['Enter', 2, 5, null],
    ];
    for (const [key, from, count, to] of cases) expect(menuMove(key, from, count), `${key} from ${from} of ${count}`).toBe(to);
  });
});
