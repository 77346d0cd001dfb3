import { useState } from 'react';
import { Globe, Play, Plus, Trash2 } from 'lucide-react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import type { Instance, ServerEntry, ToastKind } from '../../types';
import '../shared/screen.css';
import './servers.css';

interface Props {
  client: CommandClient;
  servers: ServerEntry[];
  activeInstance: Instance;
  /** True while the selected instance runs or its launch is on its way. */
  busy: boolean;
  onJoinServer: (address: string) => void;
  onServersChanged: (servers: ServerEntry[]) => void;
  notify: (message: string, kind?: ToastKind) => void;
}

export function ServersScreen(p: Props) {
  const [name, setName] = useState('');
  const [address, setAddress] = useState('');
  const [notes, setNotes] = useState('');

  const add = async () => {
    const n = name.trim();
    const a = address.trim();
    if (!n || !a) return;
    try {
      p.onServersChanged(await p.client.addServer(n, a, notes.trim()));
      setName('');
      setAddress('');
      setNotes('');
      p.notify('Server added.', 'success');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    }
  };

  const remove = async (id: string) => {
    try {
      p.onServersChanged(await p.client.removeServer(id));
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    }
  };

  return (
    <div className="screen servers-screen" data-testid="servers-screen">
      <section className="glass-card">
        <h1 className="screen-title">Servers</h1>
        <p className="screen-line">
          Launch <b>{p.activeInstance.name}</b> straight into any multiplayer server using Quick Play.
        </p>
        <form
          className="server-form"
          onSubmit={(e) => {
            e.preventDefault();
            void add();
          }}
        >
          <input className="glass-input" aria-label="Server name" placeholder="Server name" value={name} onChange={(e) => setName(e.target.value)} />
          <input
            className="glass-input"
            aria-label="Address"
            placeholder="Address (e.g. play.example.net)"
            value={address}
            onChange={(e) => setAddress(e.target.value)}
          />
          <input className="glass-input" aria-label="Notes" placeholder="Notes (optional)" value={notes} onChange={(e) => setNotes(e.target.value)} />
          <button type="submit" className="btn btn-primary">
            <Plus size={15} />
            Add
          </button>
        </form>
      </section>
      <div className="server-grid" data-testid="server-list">
        {p.servers.map((s) => (
          <article key={s.id} className="glass-card server-card" aria-label={s.name}>
            <div className="server-card-head">
              <span className="server-globe" aria-hidden="true">
                <Globe size={18} />
              </span>
              <div className="server-card-text">
                <h3 className="one-line">{s.name}</h3>
                <code className="server-address one-line">{s.address}</code>
              </div>
              <button type="button" className="btn btn-sm icon-only" title="Remove" aria-label="Remove" onClick={() => void remove(s.id)}>
                <Trash2 size={14} />
              </button>
            </div>
            {s.description && <p className="server-description">{s.description}</p>}
            <div className="server-card-foot">
              <button type="button" className="btn btn-sm btn-primary" disabled={p.busy} onClick={() => p.onJoinServer(s.address)}>
                <Play size={13} />
                Play Server
              </button>
            </div>
          </article>
        ))}
      </div>
    </div>
  );
}
