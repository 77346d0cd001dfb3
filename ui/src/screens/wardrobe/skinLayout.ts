// Where the parts of a player figure go in the 16 x 32 cell grid of the skin preview.

export type SkinView = 'front' | 'back';

/** A filled cell rectangle of the default figure: x, y, width, height in cells. */
export interface FigureRect {
  x: number;
  y: number;
  w: number;
  h: number;
  colour: string;
}

/** A copy of a skin rectangle (sx, sy, w, h in skin pixels) placed at cell (x, y) at the same size. */
export interface SkinCopy {
  sx: number;
  sy: number;
  w: number;
  h: number;
  x: number;
  y: number;
}

const SKIN = '#C69C7B';
const HAIR = '#3E2723';

const FRONT_FACE: FigureRect[] = [
  { x: 5, y: 3, w: 2, h: 1, colour: '#FFFFFF' },
  { x: 6, y: 3, w: 1, h: 1, colour: '#4F46E5' },
  { x: 9, y: 3, w: 2, h: 1, colour: '#FFFFFF' },
  { x: 9, y: 3, w: 1, h: 1, colour: '#4F46E5' },
  { x: 7, y: 5, w: 2, h: 1, colour: '#9E7052' },
];
const BACK_HAIR: FigureRect[] = [{ x: 4, y: 0, w: 8, h: 5, colour: HAIR }];
const BODY_AND_LIMBS: FigureRect[] = [
  { x: 4, y: 8, w: 8, h: 12, colour: '#5B4CF5' },
  { x: 0, y: 8, w: 4, h: 4, colour: '#4A3DD6' },
  { x: 12, y: 8, w: 4, h: 4, colour: '#4A3DD6' },
  { x: 0, y: 12, w: 4, h: 8, colour: SKIN },
  { x: 12, y: 12, w: 4, h: 8, colour: SKIN },
  { x: 4, y: 20, w: 4, h: 12, colour: '#2A245C' },
  { x: 8, y: 20, w: 4, h: 12, colour: '#251F52' },
];

/** The default figure, drawn in order (later rectangles cover earlier ones). */
export function defaultFigure(view: SkinView): FigureRect[] {
  return [
    { x: 4, y: 0, w: 8, h: 8, colour: SKIN },
    { x: 4, y: 0, w: 8, h: 2, colour: HAIR },
    ...(view === 'front' ? FRONT_FACE : BACK_HAIR),
    ...BODY_AND_LIMBS,
  ];
}

type Layout = 'both' | 'modern' | 'legacy';
const c = (sx: number, sy: number, w: number, h: number, x: number, y: number, layout: Layout) => ({ sx, sy, w, h, x, y, layout });

const FRONT = [
  c(8, 8, 8, 8, 4, 0, 'both'),
  c(40, 8, 8, 8, 4, 0, 'both'),
  c(20, 20, 8, 12, 4, 8, 'both'),
  c(20, 36, 8, 12, 4, 8, 'modern'),
  c(44, 20, 4, 12, 0, 8, 'both'),
  c(44, 36, 4, 12, 0, 8, 'modern'),
  c(36, 52, 4, 12, 12, 8, 'modern'),
  c(52, 52, 4, 12, 12, 8, 'modern'),
  c(44, 20, 4, 12, 12, 8, 'legacy'),
  c(4, 20, 4, 12, 4, 20, 'both'),
  c(4, 36, 4, 12, 4, 20, 'modern'),
  c(20, 52, 4, 12, 8, 20, 'modern'),
  c(4, 52, 4, 12, 8, 20, 'modern'),
  c(4, 20, 4, 12, 8, 20, 'legacy'),
];

const BACK = [
  c(24, 8, 8, 8, 4, 0, 'both'),
  c(56, 8, 8, 8, 4, 0, 'both'),
  c(32, 20, 8, 12, 4, 8, 'both'),
  c(32, 36, 8, 12, 4, 8, 'modern'),
  c(52, 20, 4, 12, 12, 8, 'both'),
  c(44, 52, 4, 12, 0, 8, 'modern'),
  c(12, 20, 4, 12, 8, 20, 'modern'),
  c(28, 52, 4, 12, 4, 20, 'modern'),
  c(52, 20, 4, 12, 0, 8, 'legacy'),
  c(12, 20, 4, 12, 4, 20, 'legacy'),
  c(12, 20, 4, 12, 8, 20, 'legacy'),
];

/**
 * The copies that draw a skin image, in order. An image at least 64 pixels high has the 64 x 64 layout
 * with separate left limbs and outer layers; an older 64 x 32 skin reuses its right limbs, unmirrored.
 */
export function skinCopies(view: SkinView, imageHeight: number): SkinCopy[] {
  const modern = imageHeight >= 64;
  return (view === 'front' ? FRONT : BACK)
    .filter((e) => e.layout === 'both' || (e.layout === 'modern') === modern)
    .map(({ sx, sy, w, h, x, y }) => ({ sx, sy, w, h, x, y }));
}
