import { useEffect, useId, useRef, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { FOCUSABLE } from './focus';
import './modal.css';

interface Props {
  title: ReactNode;
  /** A click on the overlay (pressed and released there) and the close button call it; without it the dialog has neither. */
  onClose?: () => void;
  children: ReactNode;
  className?: string;
  overlayClassName?: string;
  /** The title element; the heading is only named by it. */
  header?: (titleId: string) => ReactNode;
  testId?: string;
  /** Whether Escape closes the dialog (default yes; some dialogs have no keyboard shortcut for closing). */
  escapeCloses?: boolean;
}

/**
 * A modal dialog: named by its title, focus moved in when it opens, Tab and Shift+Tab kept inside,
 * and focus given back to the element that had it when the dialog goes away.
 */
export function Modal({ title, onClose, children, className, overlayClassName, header, testId, escapeCloses = true }: Props) {
  const titleId = useId();
  const card = useRef<HTMLDivElement>(null);
  // Where the current click's press and release happened: only one that both began and ended on the overlay
  // closes the dialog, so a slider or a text selection dragged past the card's edge keeps the player's edits.
  const onOverlay = useRef({ pressed: false, released: false });

  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    const el = card.current;
    if (el && !el.contains(document.activeElement)) {
      const first = el.querySelector<HTMLElement>('[data-autofocus]') ?? el.querySelector<HTMLElement>(FOCUSABLE);
      (first ?? el).focus();
    }
    return () => {
      if (opener && document.contains(opener)) opener.focus();
    };
  }, []);

  const trap = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape' && onClose && escapeCloses) {
      e.stopPropagation();
      onClose();
      return;
    }
    if (e.key !== 'Tab' || !card.current) return;
    const items = [...card.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    if (items.length === 0) {
      e.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    if (e.shiftKey && (document.activeElement === first || document.activeElement === card.current)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && document.activeElement === last) {
      e.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className={`modal-overlay${overlayClassName ? ` ${overlayClassName}` : ''}`}
      // A click in a dialog still reaches the page's rule that closes open menus.
      onMouseDown={(e) => {
        onOverlay.current = { pressed: e.target === e.currentTarget, released: false };
      }}
      onMouseUp={(e) => {
        onOverlay.current.released = e.target === e.currentTarget;
      }}
      onClick={(e) => {
        const { pressed, released } = onOverlay.current;
        onOverlay.current = { pressed: false, released: false };
        if (pressed && released && e.target === e.currentTarget) onClose?.();
      }}
    >
      <div
        ref={card}
        className={`modal-card${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={trap}
        data-testid={testId}
      >
        {header ? (
          header(titleId)
        ) : (
          <div className="modal-header">
            <h2 id={titleId} className="modal-title">
              {title}
            </h2>
            {onClose && (
              <button type="button" className="icon-button modal-close" aria-label="Close" onClick={onClose}>
                <X size={16} />
              </button>
            )}
          </div>
        )}
        {children}
      </div>
    </div>
  );
}
