import { describe, expect, it } from 'vitest';
import { defaultFigure, skinCopies } from './skinLayout';

describe('skin layout', () => {
  it('draws the face in front and the hair from behind on the back', () => {
    const front = defaultFigure('front').map((r) => r.colour);
    expect(front.slice(0, 7)).toEqual(['#C69C7B', '#3E2723', '#FFFFFF', '#4F46E5', '#FFFFFF', '#4F46E5', '#9E7052']);
    const back = defaultFigure('back');
    expect(back.slice(0, 3)).toEqual([
      { x: 4, y: 0, w: 8, h: 8, colour: '#C69C7B' },
      { x: 4, y: 0, w: 8, h: 2, colour: '#3E2723' },
      { x: 4, y: 0, w: 8, h: 5, colour: '#3E2723' },
    ]);
    expect(back.some((r) => r.colour === '#FFFFFF')).toBe(false);
    expect(front.length).toBe(14);
    expect(back.length).toBe(10);
  });

  const placed = (view: 'front' | 'back', height: number) =>
    skinCopies(view, height).map((c) => `${c.sx},${c.sy}>${c.x},${c.y}`);

  it('uses the separate left limbs and, in front only, the outer layers of a 64 x 64 skin', () => {
    expect(placed('front', 64)).toEqual([
      '8,8>4,0', '40,8>4,0', '20,20>4,8', '20,36>4,8', '44,20>0,8', '44,36>0,8', '36,52>12,8', '52,52>12,8',
      '4,20>4,20', '4,36>4,20', '20,52>8,20', '4,52>8,20',
    ]);
    expect(placed('back', 64)).toEqual(['24,8>4,0', '56,8>4,0', '32,20>4,8', '32,36>4,8', '52,20>12,8', '44,52>0,8', '12,20>8,20', '28,52>4,20']);
  });

  it('reuses the right arm and leg, unmirrored, for a 64 x 32 skin in both views', () => {
    expect(placed('front', 32)).toEqual(['8,8>4,0', '40,8>4,0', '20,20>4,8', '44,20>0,8', '44,20>12,8', '4,20>4,20', '4,20>8,20']);
    expect(placed('back', 32)).toEqual(['24,8>4,0', '56,8>4,0', '32,20>4,8', '52,20>12,8', '52,20>0,8', '12,20>4,20', '12,20>8,20']);
    expect(skinCopies('front', 32).every((c) => c.sy + c.h <= 32)).toBe(true);
  });
});
