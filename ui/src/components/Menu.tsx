import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  type ButtonHTMLAttributes,
  type KeyboardEvent,
  type RefObject,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';
import { tabbableAfter } from './focus';
import { menuMove } from './menuKeys';
import { keepInView, usePopupPlacement, type PlaceOptions } from './placement';

/**
 * A menu button and its pop-up menu, as a keyboard expects them: Enter, Space or ArrowDown on the button open
 * the menu on its first item (ArrowUp on its last); the arrows (wrapping), Home and End move between the
 * items; Escape closes it and gives the focus back to the button; Tab closes it and goes on from the button.
 * The items are not Tab stops of their own. A click on the button only opens or closes the menu, as before.
 * Whoever renders them keeps whether the menu is open; one `useMenu` serves every button of a group of which
 * at most one menu is open at a time.
 */
export interface MenuModel {
  id: string;
  /** The button of the open menu. */
  button: RefObject<HTMLButtonElement | null>;
  list: RefObject<HTMLDivElement | null>;
  /** The item to focus once the menu is shown (it was opened from the keyboard). */
  entry: RefObject<'first' | 'last' | null>;
  /** Closes the open menu. */
  close: RefObject<() => void>;
}

export function useMenu(): MenuModel {
  const id = useId();
  const model = useRef<MenuModel | null>(null);
  model.current ??= { id, button: { current: null }, list: { current: null }, entry: { current: null }, close: { current: () => {} } };
  return model.current;
}

const items = (list: HTMLElement | null) => [...(list?.querySelectorAll<HTMLElement>('[role="menuitem"]:not(:disabled)') ?? [])];

/** Puts the focus on a menu's item without scrolling the page; a menu that scrolls inside itself shows it. */
function focusItem(list: HTMLElement | null, item: HTMLElement | undefined) {
  if (!item) return;
  item.focus({ preventScroll: true });
  if (list) keepInView(list, item);
}

interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick' | 'onKeyDown' | 'type'> {
  menu: MenuModel;
  open: boolean;
  /** Opens the menu when it is closed and closes it when it is open. */
  onToggle: () => void;
}

export function MenuButton({ menu, open, onToggle, children, ...rest }: ButtonProps) {
  const self = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (!open) return;
    menu.button.current = self.current;
    menu.close.current = onToggle;
  });

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>) => {
    const entry = e.key === 'ArrowUp' ? 'last' : ['Enter', ' ', 'ArrowDown'].includes(e.key) ? 'first' : null;
    if (!entry) return;
    // Handled here, so the key gives no click as well.
    e.preventDefault();
    e.stopPropagation();
    menu.button.current = e.currentTarget;
    if (open) {
      const all = items(menu.list.current);
      focusItem(menu.list.current, entry === 'first' ? all[0] : all.at(-1));
    } else {
      menu.entry.current = entry;
      onToggle();
    }
  };

  return (
    <button
      {...rest}
      ref={self}
      type="button"
      aria-haspopup="menu"
      aria-expanded={open}
      aria-controls={open ? menu.id : undefined}
      onClick={(e) => {
        // A click on the button is not a click outside the menu.
        e.stopPropagation();
        menu.button.current = e.currentTarget;
        onToggle();
      }}
      onKeyDown={onKeyDown}
    >
      {children}
    </button>
  );
}

interface MenuProps {
  menu: MenuModel;
  label: string;
  className?: string;
  /** What the menu opens by: its button unless given (the card that holds the button). */
  anchor?: () => Element | null;
  /** Which edge of the anchor the menu lines up with, and its distance from it. */
  align?: PlaceOptions['align'];
  gap?: number;
  children: ReactNode;
}

/**
 * The open menu (rendered only while it is open). It lies at the end of the page, placed by its anchor where it
 * fits (`usePopupPlacement`), so no scrolling box or panel around its button clips it.
 */
export function Menu({ menu, label, className, anchor, align = 'end', gap, children }: MenuProps) {
  const style = usePopupPlacement(true, menu.list, {
    anchor: anchor ?? (() => menu.button.current),
    button: () => menu.button.current,
    onAway: () => menu.close.current(),
    align,
    gap,
  });

  // Opened from the keyboard: the focus goes to the first (or last) item as soon as the menu can take it
  // (a menu placed after its first layout is hidden until then).
  useLayoutEffect(() => {
    const which = menu.entry.current;
    if (!which) return;
    const all = items(menu.list.current);
    const target = which === 'first' ? all[0] : all.at(-1);
    focusItem(menu.list.current, target);
    if (!target || document.activeElement === target) menu.entry.current = null;
  });

  // Closed while the focus was inside (an item used, a click on the button): the focus goes back to the button.
  useLayoutEffect(() => {
    const list = menu.list.current;
    return () => {
      menu.entry.current = null;
      if (list?.contains(document.activeElement)) menu.button.current?.focus({ preventScroll: true });
    };
  }, [menu]);

  // Escape closes the menu wherever the focus is, unless something above it (a dialog) took the key.
  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      const inside = menu.list.current?.contains(document.activeElement);
      menu.close.current();
      if (inside) menu.button.current?.focus({ preventScroll: true });
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [menu]);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const all = items(menu.list.current);
    const to = menuMove(e.key, all.indexOf(document.activeElement as HTMLElement), all.length);
    if (to !== null) {
      e.preventDefault();
      focusItem(menu.list.current, all[to]);
      return;
    }
    // Keys that would scroll what lies behind the menu do nothing.
    if (e.key === 'PageUp' || e.key === 'PageDown') {
      e.preventDefault();
      return;
    }
    if (e.key === 'Tab') {
      // Tab goes on from the button, as if the menu were not there; Shift+Tab goes back to the button.
      e.preventDefault();
      const button = menu.button.current;
      const next = button && !e.shiftKey ? tabbableAfter(button, menu.list.current) : button;
      next?.focus();
      menu.close.current();
    }
  };

  return createPortal(
    <div
      ref={menu.list}
      id={menu.id}
      className={`popover${className ? ` ${className}` : ''}`}
      role="menu"
      aria-label={label}
      style={style}
      onKeyDown={onKeyDown}
      // A click inside the menu is not a click outside it.
      onClick={(e) => e.stopPropagation()}
    >
      {children}
    </div>,
    document.body,
  );
}

interface ItemProps {
  onClick: () => void;
  children: ReactNode;
  className?: string;
  disabled?: boolean;
}

export function MenuItem({ onClick, children, className, disabled }: ItemProps) {
  return (
    <button type="button" role="menuitem" tabIndex={-1} className={`menu-item${className ? ` ${className}` : ''}`} onClick={onClick} disabled={disabled}>
      {children}
    </button>
  );
}
