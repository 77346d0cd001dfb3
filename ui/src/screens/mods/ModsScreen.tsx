import { useEffect, useRef, useState } from 'react';
import { Download, Loader2, Search } from 'lucide-react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { Segmented } from '../../components/Segmented';
import type { Instance, ToastKind } from '../../types';
import { compactCount } from '../modpacks/format';
import { HitIcon } from '../shared/HitCard';
import { useOneAtATime, useSearch } from '../shared/useSearch';
import '../shared/screen.css';
import '../modpacks/modpacks.css';

type ProjectType = 'mod' | 'shader' | 'resourcepack';

interface Props {
  client: CommandClient;
  activeInstance: Instance;
  notify: (message: string, kind?: ToastKind) => void;
}

export function ModsScreen({ client, activeInstance: inst, notify }: Props) {
  const [text, setText] = useState('');
  const [type, setType] = useState<ProjectType>('mod');
  const { hits, searching, search } = useSearch(client, notify);
  const install = useOneAtATime<string>();

  // The newest values for the search that follows a change of type or instance.
  const current = useRef({ text, type, inst });
  current.current = { text, type, inst };
  const run = () => {
    const c = current.current;
    void search({
      query: c.text,
      projectType: c.type,
      loader: c.type === 'mod' ? c.inst.loader : 'all',
      gameVersion: c.inst.mcVersion,
      category: 'all',
      offset: 0,
    });
  };
  useEffect(run, [type, inst.id]); // eslint-disable-line react-hooks/exhaustive-deps

  const installHit = (projectId: string, title: string) =>
    install.run(projectId, async () => {
      try {
        const result = await client.modrinthInstallContent(projectId, inst.id);
        const n = result.installed.length;
        notify(`Installed ${title} (${n} ${n === 1 ? 'file' : 'files'}) into ${current.current.inst.name}.`, 'success');
      } catch (reason) {
        notify(errorText(reason), 'error');
      }
    });

  return (
    <div className="screen mods-screen" data-testid="mods-screen">
      <section className="glass-card">
        <div className="screen-head">
          <div>
            <h1 className="screen-title">Mods &amp; Content</h1>
            <p className="screen-line">
              Installing into <b>{inst.name}</b> ({`${inst.mcVersion} \u00b7 ${inst.loader}`}) with automatic dependency resolution.
            </p>
          </div>
          <Segmented
            label="Project type"
            value={type}
            onChange={setType}
            options={[
              { value: 'mod', label: 'Mods' },
              { value: 'shader', label: 'Shaders' },
              { value: 'resourcepack', label: 'Resource Packs' },
            ]}
          />
        </div>
        <form
          className="search-form inline"
          role="search"
          onSubmit={(e) => {
            e.preventDefault();
            run();
          }}
        >
          <Search size={16} className="search-icon" aria-hidden="true" />
          <input
            className="glass-input search-input"
            aria-label="Search Modrinth"
            placeholder={`Search Modrinth ${type}s (Sodium, Iris, Lithium, Mod Menu...)`}
            value={text}
            onChange={(e) => setText(e.target.value)}
          />
          <button type="submit" className="btn btn-primary" disabled={searching}>
            {searching ? <Loader2 size={15} className="spin" /> : <Search size={15} />}
            Search
          </button>
        </form>
      </section>
      {searching ? (
        <div className="glass-card loading-card" role="status">
          <Loader2 size={18} className="spin" />
          Searching Modrinth...
        </div>
      ) : (
        <div className="card-grid" data-testid="mod-hits">
          {hits.map((hit) => (
            <article key={hit.id} className="glass-card mod-card hit-card" aria-label={hit.title}>
              <HitIcon hit={hit} size={42} />
              <div className="mod-card-text">
                <h3 className="one-line">{hit.title}</h3>
                <span className="hit-byline">{`${hit.author || 'Modrinth'} \u00b7 ${compactCount(hit.downloads)} downloads`}</span>
                <p className="two-lines">{hit.description}</p>
              </div>
              <button
                type="button"
                className="btn btn-sm btn-primary"
                disabled={install.running !== null}
                onClick={() => void installHit(hit.id, hit.title)}
              >
                {install.running === hit.id ? <Loader2 size={13} className="spin" /> : <Download size={13} />}
                {install.running === hit.id ? 'Installing...' : 'Install'}
              </button>
            </article>
          ))}
        </div>
      )}
    </div>
  );
}
