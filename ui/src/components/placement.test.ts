import { describe, expect, it } from 'vitest';
import { placePopup, type Placement } from './placement';

const VIEW = { width: 980, height: 640 };
// A button 30 px high and 100 px wide whose top lies at `top`, its left edge at `left`.
const at = (top: number, left = 400) => ({ top, bottom: top + 30, left, right: left + 100 });

describe('placePopup', () => {
  const cases: [string, ReturnType<typeof at>, { width: number; height: number }, 'start' | 'end', Placement][] = [
    ['fits below: under the button', at(100), { width: 185, height: 200 }, 'end', { top: 134, left: 315, side: 'below' }],
    ['exactly fits below (window margin kept)', at(100), { width: 185, height: 498 }, 'end', { top: 134, left: 315, side: 'below' }],
    ['no room below, fits above', at(560), { width: 185, height: 230 }, 'end', { top: 326, left: 315, side: 'above' }],
    ['the last card at the bottom of the window', at(590), { width: 185, height: 230 }, 'end', { top: 356, left: 315, side: 'above' }],
    ['fits on neither side, more room below: scrolls below', at(50), { width: 230, height: 620 }, 'end', { top: 84, left: 270, side: 'below', maxHeight: 548 }],
    ['fits on neither side, more room above: scrolls above', at(400), { width: 140, height: 500 }, 'start', { top: 8, left: 400, side: 'above', maxHeight: 388 }],
    ['lined up with the start edge', at(100, 20), { width: 140, height: 100 }, 'start', { top: 134, left: 20, side: 'below' }],
    ['end edge near the left of the window: moved inside', at(100, 10), { width: 185, height: 100 }, 'end', { top: 134, left: 8, side: 'below' }],
    ['start edge near the right of the window: moved inside', at(100, 900), { width: 140, height: 100 }, 'start', { top: 134, left: 832, side: 'below' }],
  ];
  it.each(cases)('%s', (_, anchor, size, align, expected) => {
    expect(placePopup(anchor, size, VIEW, { align })).toEqual(expected);
  });

  it('in a window too short for either side, moves the pop-up over its button and keeps it inside', () => {
    const view = { width: 980, height: 220 };
    // 80 px above, 86 px below: both cramped; it shows whole, pushed up over the button.
    expect(placePopup(at(92), { width: 185, height: 180 }, view, { align: 'end' })).toEqual({ top: 32, left: 315, side: 'below' });
    // Taller than the window: the window's height, scrolling inside itself.
    expect(placePopup(at(92), { width: 185, height: 400 }, view, { align: 'end' })).toEqual({ top: 8, left: 315, side: 'below', maxHeight: 204 });
  });

  it('keeps the gap it is given', () => {
    expect(placePopup(at(40), { width: 230, height: 100 }, VIEW, { align: 'end', gap: 8 }).top).toBe(78);
    expect(placePopup(at(600), { width: 230, height: 100 }, VIEW, { align: 'end', gap: 8 }).top).toBe(492);
  });
});
