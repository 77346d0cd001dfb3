import { useMemo, useState } from 'react';
import { Loader2, Plus } from 'lucide-react';
import { Segmented } from '../../components/Segmented';
import type { GameVersionEntry } from '../../types';
import { filterVersions, localDate, type VersionType } from './filter';
import '../shared/screen.css';
import './versions.css';

interface Props {
  versions: GameVersionEntry[];
  onQuickCreate: (versionId: string) => void;
}

export function VersionsScreen({ versions, onQuickCreate }: Props) {
  const [type, setType] = useState<VersionType>('release');
  const [text, setText] = useState('');
  const rows = useMemo(() => filterVersions(versions, type, text), [versions, type, text]);

  return (
    <div className="screen versions-screen" data-testid="versions-screen">
      <section className="glass-card">
        <div className="screen-head">
          <div>
            <h1 className="screen-title">Versions</h1>
            <p className="screen-line">Live Mojang release &amp; snapshot manifest. Spin up a new instance on any version.</p>
          </div>
          <Segmented
            label="Version type"
            value={type}
            onChange={setType}
            options={[
              { value: 'release', label: 'Releases' },
              { value: 'snapshot', label: 'Snapshots' },
              { value: 'all', label: 'All' },
            ]}
          />
        </div>
        <input
          className="glass-input versions-filter"
          aria-label="Filter Minecraft versions"
          placeholder="Filter Minecraft versions (e.g. 1.21.4, 1.20.1, 1.8.9)..."
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </section>
      <section className="glass-card versions-list" aria-label="Game versions">
        {rows.length === 0 ? (
          <div className="loading-card" role="status">
            {versions.length === 0 && <Loader2 size={16} className="spin" />}
            Loading Mojang manifest...
          </div>
        ) : (
          rows.map((v) => (
            <div key={v.id} className="version-row" data-testid="version-row">
              <b className="version-id">{v.id}</b>
              <span className="source-pill">{v.type}</span>
              <span className="version-date">{localDate(v.releaseTime)}</span>
              <button type="button" className="btn btn-sm push-right" aria-label={`New Instance ${v.id}`} onClick={() => onQuickCreate(v.id)}>
                <Plus size={13} />
                New Instance
              </button>
            </div>
          ))
        )}
      </section>
    </div>
  );
}
