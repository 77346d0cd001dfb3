import logoUrl from '../assets/vorn-icon.png';

// Small pictures shared by several screens.

export function Logo({ size = 34 }: { size?: number }) {
  return (
    <img
      className="logo"
      src={logoUrl}
      alt="Vorn"
      width={size}
      height={size}
      draggable={false}
      style={{ width: size, height: size, borderRadius: Math.round(size * 0.24) }}
    />
  );
}

const TILES: Record<string, { from: string; to: string; letters: string }> = {
  modrinth: { from: '#103824', to: '#1bd96a', letters: 'M' },
  curseforge: { from: '#3b170e', to: '#f16436', letters: 'CF' },
};

export function InstanceIcon({ icon, size = 36 }: { icon: string; size?: number }) {
  const radius = Math.round(size * 0.24);
  if (isPictureUrl(icon)) {
    return (
      <img
        className="instance-icon-picture"
        src={icon}
        alt=""
        width={size}
        height={size}
        draggable={false}
        style={{ width: size, height: size, borderRadius: radius }}
      />
    );
  }
  const tile = TILES[icon];
  if (tile) {
    return (
      <span
        className="instance-icon-tile"
        aria-hidden="true"
        style={{
          width: size,
          height: size,
          borderRadius: radius,
          fontSize: Math.round(size * 0.44),
          background: `linear-gradient(135deg, ${tile.from}, ${tile.to})`,
        }}
      >
        {tile.letters}
      </span>
    );
  }
  return <Logo size={size} />;
}

/** An isometric grass block. */
export function GrassBlockIcon({ size = 15 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" aria-hidden="true">
      <path d="M8 0.8 L14.6 4.4 L14.6 11.6 L8 15.2 L1.4 11.6 L1.4 4.4 Z" fill="#7B5335" />
      <path d="M8 0.8 L14.6 4.4 L8 8 L1.4 4.4 Z" fill="#58C446" />
      <path d="M1.4 4.4 L8 8 L8 10 L1.4 6.4 Z" fill="#46A837" />
      <path d="M14.6 4.4 L8 8 L8 10 L14.6 6.4 Z" fill="#3D912F" />
    </svg>
  );
}

/** A player outline: a square head above rounded shoulders. */
export function UserIcon({ size = 28 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" aria-hidden="true">
      <rect x="7.5" y="3" width="9" height="9" rx="1.5" />
      <path d="M4 21 v-1.5 a5.5 5.5 0 0 1 5.5 -5.5 h5 a5.5 5.5 0 0 1 5.5 5.5 V21" strokeLinecap="round" />
    </svg>
  );
}

/** A remote picture may be shown only from a web or data address. */
export function isPictureUrl(url: string | null | undefined): url is string {
  return typeof url === 'string' && /^(https?:\/\/|data:)/i.test(url);
}
