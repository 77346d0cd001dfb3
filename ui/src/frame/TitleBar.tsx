import { Minus, Square, X } from 'lucide-react';
import type { MouseEvent } from 'react';
import { Logo } from '../components/widgets';

interface Props {
  onMinimize: () => void;
  onToggleMaximize: () => void;
  onClose: () => void;
  onStartDragging: () => void;
}

export function TitleBar({ onMinimize, onToggleMaximize, onClose, onStartDragging }: Props) {
  // Only a press on the bar's own surface drags or maximises: the brand lets pointer events through,
  // the buttons do not.
  const onMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0 || e.target !== e.currentTarget) return;
    if (e.detail === 2) onToggleMaximize();
    else onStartDragging();
  };
  return (
    <div className="titlebar" data-testid="titlebar" onMouseDown={onMouseDown}>
      <div className="titlebar-brand">
        <Logo size={18} />
        <span>Vorn</span>
      </div>
      <div className="titlebar-buttons">
        <button type="button" className="titlebar-button" aria-label="Minimize" onClick={onMinimize}>
          <Minus size={15} />
        </button>
        <button type="button" className="titlebar-button" aria-label="Maximize" onClick={onToggleMaximize}>
          <Square size={12.5} />
        </button>
        <button type="button" className="titlebar-button close" aria-label="Close" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
    </div>
  );
}
