import { useEffect } from 'react';
import backgroundUrl from '../assets/vorn-horizon-bg.jpg';
import { backgroundFilter, tintBackground, type ResolvedAppearance } from '../root/appearance';
import { frostedPicture } from './frost';

export function BackgroundScene({ theme, appearance, accent }: { theme: string; appearance: ResolvedAppearance; accent: string }) {
  const filter = backgroundFilter(theme, appearance);
  // The glass panels show a frosted copy of the scene's picture (see frost.ts).
  useEffect(() => {
    let current = true;
    void frostedPicture(backgroundUrl, filter).then((frost) => {
      if (current && frost) document.documentElement.style.setProperty('--scene-frost', `url(${frost})`);
    });
    return () => {
      current = false;
    };
  }, [filter]);
  return (
    <div className="bg-scene" aria-hidden="true">
      <div
        className="bg-picture"
        data-testid="bg-picture"
        style={{ backgroundImage: `url(${backgroundUrl})`, filter }}
      />
      <div className="bg-tint" style={{ background: tintBackground(accent, appearance) }} />
      {appearance === 'dark' && (
        <svg className="bg-stars" viewBox="0 0 1280 800" preserveAspectRatio="xMidYMid slice">
          <defs>
            <linearGradient id="shooting-star" x1="560" y1="170" x2="685" y2="232" gradientUnits="userSpaceOnUse">
              <stop offset="0" stopColor="#fff" stopOpacity="0" />
              <stop offset="1" stopColor="#fff" stopOpacity="0.9" />
            </linearGradient>
          </defs>
          <g className="shooting-star">
            <line x1="560" y1="170" x2="685" y2="232" stroke="url(#shooting-star)" strokeWidth="1.8" strokeLinecap="round" />
            <circle cx="685" cy="232" r="2" fill="#fff" />
          </g>
        </svg>
      )}
    </div>
  );
}
