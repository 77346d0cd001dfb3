/** What the keyboard can reach (before tabindex and visibility are looked at). */
export const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The elements Tab stops at, in document order (the page sets no positive tabindex). */
export function tabbables(root: ParentNode = document): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !el.closest('[inert]') && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden',
  );
}

/** The element Tab reaches after `from`, leaving out those inside `skip`. */
export function tabbableAfter(from: HTMLElement, skip?: Element | null): HTMLElement | null {
  const order = tabbables().filter((el) => el === from || !skip?.contains(el));
  const at = order.indexOf(from);
  return at >= 0 ? (order[at + 1] ?? null) : null;
}

/**
 * Whether all of `el` can be seen: inside the window and inside the visible area of every box around it that
 * clips its content (a scrolling list, the content area, a dialog's card).
 */
export function whollyInView(el: Element, slack = 1): boolean {
  const r = el.getBoundingClientRect();
  let top = 0;
  let left = 0;
  let bottom = window.innerHeight;
  let right = window.innerWidth;
  for (let box = el.parentElement; box && box !== document.body; box = box.parentElement) {
    const s = getComputedStyle(box);
    if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
    // Content is clipped at the padding box, less the scroll bars.
    const b = box.getBoundingClientRect();
    top = Math.max(top, b.top + box.clientTop);
    left = Math.max(left, b.left + box.clientLeft);
    bottom = Math.min(bottom, b.top + box.clientTop + box.clientHeight);
    right = Math.min(right, b.left + box.clientLeft + box.clientWidth);
    if (s.position === 'fixed') break;
  }
  return r.top >= top - slack && r.left >= left - slack && r.bottom <= bottom + slack && r.right <= right + slack;
}
