import { Check, ChevronDown } from 'lucide-react';
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { keepInView, usePopupPlacement } from './placement';
import './select.css';

export interface SelectChoice {
  value: string;
  label: string;
}

interface Props {
  value: string;
  choices: SelectChoice[];
  onChange: (value: string) => void;
  /** The id a `<label htmlFor>` names the control by. */
  id?: string;
  'aria-label'?: string;
  className?: string;
  disabled?: boolean;
}

const MAX_LIST = 280;
const MIN_WIDTH = 140;
const TYPE_AHEAD_MS = 600;

/**
 * A drop-down choice drawn as the page's own control (a select-only combobox). The focus stays on the button
 * while the list is open; the list points at the option under the keyboard (aria-activedescendant) and is
 * rendered at the end of the page, so a dialog's scrolling card never clips it.
 */
export function Select({ value, choices, onChange, id, className, disabled, ...aria }: Props) {
  const listId = useId();
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const typed = useRef({ text: '', at: 0 });

  const selectedIndex = choices.findIndex((c) => c.value === value);
  const shown = selectedIndex >= 0 ? choices[selectedIndex].label : value;
  const optionId = (i: number) => `${listId}-o${i}`;

  const show = (index: number) => {
    setActive(Math.max(0, Math.min(index, choices.length - 1)));
    setOpen(true);
  };
  const close = () => setOpen(false);
  const pick = (index: number) => {
    const choice = choices[index];
    setOpen(false);
    if (choice && choice.value !== value) onChange(choice.value);
  };

  // The list opens where it fits (under the button, else above it, else scrolling inside itself) and follows
  // the button; it closes once the button is scrolled out of sight, so it never hangs over what lies around
  // the scrolling box (the top bar, a dialog's edge).
  const place = usePopupPlacement(open, list, {
    anchor: () => button.current,
    onAway: close,
    align: 'start',
    width: (r) => Math.max(r.width, MIN_WIDTH),
    limit: MAX_LIST,
  });

  // A press elsewhere closes the list.
  useEffect(() => {
    if (!open) return;
    // As with the engine's own pop-up list, the press that closes the list does nothing else: it never
    // closes a dialog or presses a button beneath.
    const onPress = (e: MouseEvent) => {
      const t = e.target as Node;
      if (button.current?.contains(t) || list.current?.contains(t)) return;
      e.stopPropagation();
      e.preventDefault();
      setOpen(false);
      const swallow = (c: MouseEvent) => {
        c.stopPropagation();
        c.preventDefault();
      };
      window.addEventListener('click', swallow, { capture: true, once: true });
      // A press released elsewhere gives no click: the next press disarms it.
      window.addEventListener('mousedown', () => window.removeEventListener('click', swallow, true), { capture: true, once: true });
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, [open]);

  // The option under the keyboard stays in view inside the list (the page itself is never scrolled).
  useLayoutEffect(() => {
    const box = list.current;
    const item = box?.children[active] as HTMLElement | undefined;
    if (open && box && item) keepInView(box, item);
  }, [open, active, place]);

  // Typing a label's first letters moves to the next choice that begins with them.
  const typeAhead = (key: string) => {
    const now = Date.now();
    const t = typed.current;
    t.text = now - t.at > TYPE_AHEAD_MS ? key : t.text + key;
    t.at = now;
    const from = open ? active : Math.max(selectedIndex, 0);
    const needle = t.text.toLowerCase();
    const start = t.text.length === 1 ? from + 1 : from;
    for (let k = 0; k < choices.length; k++) {
      const i = (start + k) % choices.length;
      if (choices[i].label.toLowerCase().startsWith(needle)) {
        show(i);
        return;
      }
    }
    if (!open) show(Math.max(selectedIndex, 0));
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    const last = choices.length - 1;
    const current = Math.max(selectedIndex, 0);
    const handled = () => {
      e.preventDefault();
      e.stopPropagation();
    };
    switch (e.key) {
      case 'ArrowDown':
        handled();
        if (!open) show(current);
        else setActive((a) => Math.min(a + 1, last));
        return;
      case 'ArrowUp':
        handled();
        if (!open) show(current);
        else setActive((a) => Math.max(a - 1, 0));
        return;
      case 'Home':
        handled();
        show(0);
        return;
      case 'End':
        handled();
        show(last);
        return;
      case 'PageDown':
        if (!open) return;
        handled();
        setActive((a) => Math.min(a + 10, last));
        return;
      case 'PageUp':
        if (!open) return;
        handled();
        setActive((a) => Math.max(a - 10, 0));
        return;
      case 'Enter':
      case ' ':
        // A space while typing a label continues the type-ahead.
        if (e.key === ' ' && open && Date.now() - typed.current.at < TYPE_AHEAD_MS) {
          handled();
          typeAhead(' ');
          return;
        }
        handled();
        if (open) pick(active);
        else show(current);
        return;
      case 'Escape':
        if (!open) return;
        handled();
        close();
        return;
      case 'Tab':
        if (open) close();
        return;
      default:
        if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
          handled();
          typeAhead(e.key);
        }
    }
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        id={id}
        className={`glass-select select-button${open ? ' open' : ''}${className ? ` ${className}` : ''}`}
        role="combobox"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open && choices.length > 0 ? optionId(active) : undefined}
        aria-label={aria['aria-label']}
        data-value={value}
        disabled={disabled}
        onClick={() => (open ? close() : show(Math.max(selectedIndex, 0)))}
        onKeyDown={onKeyDown}
      >
        <span className="select-text">{shown}</span>
        <ChevronDown size={15} className="select-chevron" aria-hidden="true" />
      </button>
      {open &&
        createPortal(
          <ul ref={list} id={listId} className="select-list" role="listbox" aria-label={aria['aria-label']} style={place}>
            {choices.map((c, i) => (
              <li
                key={c.value}
                id={optionId(i)}
                role="option"
                aria-selected={i === selectedIndex}
                data-value={c.value}
                className={`select-option${i === active ? ' active' : ''}${i === selectedIndex ? ' selected' : ''}`}
                // The focus stays on the button.
                onMouseDown={(e) => e.preventDefault()}
                onMouseMove={() => i !== active && setActive(i)}
                onClick={() => {
                  pick(i);
                  button.current?.focus({ preventScroll: true });
                }}
              >
                <span className="select-option-text">{c.label}</span>
                {i === selectedIndex && <Check size={14} strokeWidth={2.5} className="select-check" aria-hidden="true" />}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </>
  );
}
