import { useLayoutEffect, useEffect, useRef, useState, type CSSProperties, type RefObject } from 'react';
import { whollyInView } from './focus';

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface Placement {
  top: number;
  left: number;
  side: 'below' | 'above';
  /** Set only when the pop-up cannot show whole: it scrolls inside this height. */
  maxHeight?: number;
}

export interface PlaceOptions {
  /** Which edge of the anchor the pop-up lines up with. */
  align: 'start' | 'end';
  /** Space between the anchor and the pop-up. */
  gap?: number;
  /** Space the pop-up keeps from the window's edges. */
  margin?: number;
}

/** Below this room a pop-up that fits on neither side is moved over its anchor rather than squeezed. */
const MIN_ROOM = 120;

/**
 * Where a pop-up of `size` opens by `anchor` in a window of `view`: below the anchor when it fits whole there,
 * else above it when it fits whole there, else on the roomier side scrolling inside itself (or, when even that
 * side is cramped, moved over the anchor as far as the window lets it). Sideways it lines up with the anchor's
 * start or end edge and is moved back inside the window when it would cross an edge.
 */
export function placePopup(
  anchor: Box,
  size: { width: number; height: number },
  view: { width: number; height: number },
  { align, gap = 4, margin = 8 }: PlaceOptions,
): Placement {
  const wantedLeft = align === 'start' ? anchor.left : anchor.right - size.width;
  const left = Math.max(margin, Math.min(wantedLeft, view.width - margin - size.width));
  const below = view.height - margin - (anchor.bottom + gap);
  const above = anchor.top - gap - margin;
  if (size.height <= below) return { top: anchor.bottom + gap, left, side: 'below' };
  if (size.height <= above) return { top: anchor.top - gap - size.height, left, side: 'above' };
  const side = below >= above ? 'below' : 'above';
  const room = Math.max(below, above);
  if (room >= MIN_ROOM) {
    return side === 'below'
      ? { top: anchor.bottom + gap, left, side, maxHeight: room }
      : { top: anchor.top - gap - room, left, side, maxHeight: room };
  }
  // Cramped on both sides: as much of the pop-up as the window holds, over the anchor.
  const whole = view.height - 2 * margin;
  const height = Math.min(size.height, whole);
  const top = side === 'below' ? Math.max(margin, view.height - margin - height) : margin;
  return { top, left, side, maxHeight: size.height > whole ? whole : undefined };
}

/** Scrolls `box` (a pop-up that scrolls inside itself) just enough to show `item` whole. */
export function keepInView(box: HTMLElement, item: HTMLElement) {
  const r = item.getBoundingClientRect();
  const top = box.getBoundingClientRect().top + box.clientTop;
  const bottom = top + box.clientHeight;
  if (r.top < top) box.scrollTop -= Math.ceil(top - r.top);
  else if (r.bottom > bottom) box.scrollTop += Math.ceil(r.bottom - bottom);
}

interface PopupOptions extends PlaceOptions {
  /** What the pop-up opens by (a button, or the card that holds it). */
  anchor: () => Element | null;
  /** The button that opens it, when not the anchor itself: once it is no longer wholly in view, `onAway` runs. */
  button?: () => Element | null;
  onAway: () => void;
  /** The pop-up's width from the anchor's box; by default its own. */
  width?: (anchor: DOMRect) => number;
  /** The most the pop-up grows to before it scrolls inside itself. */
  limit?: number;
}

const UNPLACED: CSSProperties = { top: 0, left: 0, visibility: 'hidden' };

const sameStyle = (a: CSSProperties, b: CSSProperties) =>
  a.top === b.top && a.left === b.left && a.width === b.width && a.maxHeight === b.maxHeight && a.visibility === b.visibility;

/**
 * The style that places an open pop-up (a fixed box, rendered where nothing clips it) by `placePopup`, kept up
 * to date while anything scrolls, the window changes or the pop-up's content does. It stays hidden until it is
 * placed. A pop-up opened from (or moved over to) a button partly scrolled away brings the button into view
 * first; once the button is scrolled out of sight the pop-up is closed through `onAway`, so it never hangs over
 * what lies around the scrolling box.
 */
export function usePopupPlacement(open: boolean, popup: RefObject<HTMLElement | null>, options: PopupOptions): CSSProperties {
  const [style, setStyle] = useState<CSSProperties>(UNPLACED);
  const latest = useRef(options);
  latest.current = options;

  const place = useRef(() => {
    const o = latest.current;
    const anchor = o.anchor();
    const button = o.button ? o.button() : anchor;
    const el = popup.current;
    if (!anchor || !button || !el) return;
    if (!whollyInView(button)) {
      o.onAway();
      return;
    }
    const r = anchor.getBoundingClientRect();
    const width = o.width ? o.width(r) : el.offsetWidth;
    // Its whole height, whatever height it is held to now (borders included).
    const natural = el.scrollHeight + el.offsetHeight - el.clientHeight;
    const height = Math.min(natural, o.limit ?? Infinity);
    const p = placePopup(r, { width, height }, { width: window.innerWidth, height: window.innerHeight }, o);
    const next: CSSProperties = {
      top: p.top,
      left: p.left,
      width: o.width ? width : undefined,
      maxHeight: p.maxHeight ?? o.limit,
    };
    setStyle((now) => (sameStyle(now, next) ? now : next));
  }).current;

  // The button the pop-up was last shown for.
  const shownFor = useRef<Element | null>(null);

  useLayoutEffect(() => {
    if (open) return;
    shownFor.current = null;
    setStyle(UNPLACED);
  }, [open]);

  // After every render while open (the content may have changed); a new style is set only when it differs.
  // A pop-up shown for a new button, whether just opened or moved over from another button while it stays
  // open (one menu serving many cards), first brings that button into view if it is partly scrolled away;
  // else the placement would find it out of view and close the pop-up at once.
  useLayoutEffect(() => {
    if (!open) return;
    const o = latest.current;
    const button = o.button ? o.button() : o.anchor();
    if (button !== shownFor.current) {
      shownFor.current = button;
      if (button && !whollyInView(button)) button.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
    place();
  });

  useEffect(() => {
    if (!open) return;
    const onScroll = (e: Event) => {
      // The pop-up's own scrolling moves nothing.
      if (!(e.target instanceof Node && popup.current?.contains(e.target))) place();
    };
    window.addEventListener('resize', place);
    document.addEventListener('scroll', onScroll, true);
    return () => {
      window.removeEventListener('resize', place);
      document.removeEventListener('scroll', onScroll, true);
    };
  }, [open, place, popup]);

  return style;
}
