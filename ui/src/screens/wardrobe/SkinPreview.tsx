import { useEffect, useRef } from 'react';
import { defaultFigure, skinCopies, type SkinView } from './skinLayout';

interface Props {
  skinDataUrl: string | null;
  username?: string;
  view?: SkinView;
  scale?: number;
}

/**
 * A flat, pixel-exact drawing of a player: the default figure without a skin, else the skin's parts
 * copied into a 16 x 32 cell grid. No smoothing anywhere.
 */
export function SkinPreview({ skinDataUrl, username, view = 'front', scale = 8 }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const el = canvas.current;
    const ctx = el?.getContext('2d');
    if (!el || !ctx) return;
    ctx.imageSmoothingEnabled = false;
    ctx.clearRect(0, 0, el.width, el.height);
    el.dataset.drawn = 'none';
    if (!skinDataUrl) {
      for (const r of defaultFigure(view)) {
        ctx.fillStyle = r.colour;
        ctx.fillRect(r.x * scale, r.y * scale, r.w * scale, r.h * scale);
      }
      el.dataset.drawn = `default-${view}`;
      return;
    }
    let current = true;
    const img = new Image();
    img.onload = () => {
      if (!current) return;
      ctx.imageSmoothingEnabled = false;
      ctx.clearRect(0, 0, el.width, el.height);
      for (const c of skinCopies(view, img.naturalHeight)) {
        ctx.drawImage(img, c.sx, c.sy, c.w, c.h, c.x * scale, c.y * scale, c.w * scale, c.h * scale);
      }
      el.dataset.drawn = `skin-${view}`;
    };
    img.onerror = () => {
      if (current) el.dataset.drawn = 'blank';
    };
    img.src = skinDataUrl;
    return () => {
      current = false;
    };
  }, [skinDataUrl, view, scale]);

  return (
    <canvas
      ref={canvas}
      className="skin-preview"
      width={16 * scale}
      height={32 * scale}
      role="img"
      aria-label={username ? `Skin of ${username}` : 'Skin preview'}
      data-testid="skin-preview"
    />
  );
}
