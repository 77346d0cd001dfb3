import {
  AlertTriangle,
  ChevronDown,
  Cpu,
  Ellipsis,
  FolderOpen,
  Globe,
  Layers,
  Loader2,
  Play,
  Plus,
  RefreshCw,
  SlidersHorizontal,
  Sparkles,
  Square,
  Trash2,
  UserPlus,
} from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { ProgressBar } from '../../components/ProgressBar';
import { SteadyWidth } from '../../components/SteadyWidth';
import { Switch } from '../../components/Switch';
import { keepTerms } from '../../components/Terms';
import { GrassBlockIcon, InstanceIcon } from '../../components/widgets';
import type {
  CrashAnalysis,
  GameLogPayload,
  Instance,
  InstanceFile,
  LaunchProgressPayload,
  ServerEntry,
  ToastKind,
  ViewId,
  WorldInfo,
} from '../../types';
import './home.css';
import {
  LAUNCH_STEPS,
  barWidth,
  filterMods,
  formatSize,
  gigabytes,
  isCompanionActive,
  isCompanionCapable,
  isPreparing,
  lastPlayedText,
  lineCountText,
  loaderText,
  modCountText,
  overviewLines,
  sourceLabel,
  stepStates,
} from './rules';

export interface HomeProps {
  client: CommandClient;
  instance: Instance;
  isRunning: boolean;
  /** A launch of this instance is on its way (or it runs): every Play and Join is closed. */
  launchBlocked: boolean;
  progress: LaunchProgressPayload | null;
  logs: GameLogPayload[];
  servers: ServerEntry[];
  onPlay: (server?: string | null, visuals?: boolean | null) => void;
  onStop: () => void;
  onToggleVornVisuals: (enabled: boolean) => Promise<void>;
  onCreateVisualsInstance: () => void;
  onOpenSettings: () => void;
  onNavigate: (view: ViewId) => void;
  onClearLogs: () => void;
  notify: (message: string, kind?: ToastKind) => void;
}

type Tab = 'overview' | 'mods' | 'worlds' | 'multiplayer' | 'packs' | 'console';

interface Lists {
  instanceId: string;
  mods: InstanceFile[];
  resourcepacks: InstanceFile[];
  shaderpacks: InstanceFile[];
  worlds: WorldInfo[];
}

const TOGGLE_TITLE = 'Toggle Vorn Visuals mod (auto-installs Fabric API; keeps all your other mods)';
const PROFILE_TITLE = 'Vorn Visuals supports Minecraft 1.21.11 and above (26.x)';
// Every state the Play (or Stop) button and the companion switch's word can show: each keeps the widest width.
const PLAY_SIZES: ReactNode[] = [
  <>
    <Sparkles size={16} /> Play · Vorn Visuals
  </>,
  <>
    Preparing 100% <Ellipsis size={16} />
  </>,
  <>
    <Square size={16} /> Stop Game
  </>,
];
const COMPANION_STATES = ['Syncing...', 'Enabled', 'Off'];

/** The four lists of the shown instance, refreshed together; a stale or failed answer changes nothing. */
function useInstanceLists(client: CommandClient, instanceId: string) {
  const [lists, setLists] = useState<Lists | null>(null);
  const shown = useRef(instanceId);
  shown.current = instanceId;
  const sent = useRef(0);
  const applied = useRef(0);

  const refresh = useCallback(async () => {
    const id = shown.current;
    const seq = ++sent.current;
    try {
      const [mods, resourcepacks, shaderpacks, worlds] = await Promise.all([
        client.getInstanceFiles(id, 'mod'),
        client.getInstanceFiles(id, 'resourcepack'),
        client.getInstanceFiles(id, 'shaderpack'),
        client.getInstanceWorlds(id),
      ]);
      if (id !== shown.current || seq < applied.current) return;
      applied.current = seq;
      setLists({ instanceId: id, mods, resourcepacks, shaderpacks, worlds });
    } catch {
      // A failed refresh leaves the lists as they were and says nothing; a first one ends the loading state
      // with the lists as they start, empty.
      if (id === shown.current && seq >= applied.current) {
        setLists((l) => (l?.instanceId === id ? l : { instanceId: id, mods: [], resourcepacks: [], shaderpacks: [], worlds: [] }));
      }
    }
  }, [client]);

  useEffect(() => {
    void refresh();
  }, [instanceId, refresh]);

  return { lists: lists?.instanceId === instanceId ? lists : null, refresh };
}

export function HomeScreen(p: HomeProps) {
  const { instance } = p;
  const [tab, setTab] = useState<Tab>('overview');
  const [syncing, setSyncing] = useState(false);
  const [joinText, setJoinText] = useState('');
  const [filter, setFilter] = useState('');
  const [crash, setCrash] = useState<CrashAnalysis | null>(null);
  const [busy, setBusy] = useState<Record<string, boolean>>({});
  const { lists, refresh } = useInstanceLists(p.client, instance.id);

  // Another instance drops the diagnosis (the sub-tab, filter and quick-join text stay).
  useEffect(() => setCrash(null), [instance.id]);

  const capable = isCompanionCapable(instance.mcVersion);
  const companionActive = isCompanionActive(instance);
  const preparing = isPreparing(p.progress, p.isRunning);
  const playClosed = preparing || p.isRunning || p.launchBlocked;
  const mods = lists?.mods ?? [];
  const packs = lists ? [...lists.resourcepacks, ...lists.shaderpacks] : [];
  const source = sourceLabel(instance.source);

  const run = async (key: string, action: () => Promise<void>) => {
    setBusy((b) => ({ ...b, [key]: true }));
    try {
      await action();
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    } finally {
      setBusy((b) => ({ ...b, [key]: false }));
    }
  };

  const addFiles = (kind: string) =>
    run(`add-${kind}`, async () => {
      const paths = await p.client.pickLocalContentFiles(kind);
      if (paths.length === 0) return;
      const count = await p.client.copyLocalMods(instance.id, kind, paths);
      p.notify(`Added ${count} file(s) to ${instance.name}.`, 'success');
      await refresh();
    });
  const toggleFile = (file: InstanceFile) =>
    run(`toggle-${file.kind}-${file.fileName}`, async () => {
      await p.client.toggleModFile(instance.id, file.kind, file.fileName, !file.enabled);
      await refresh();
    });
  const removeFile = (file: InstanceFile) =>
    run(`remove-${file.kind}-${file.fileName}`, async () => {
      await p.client.removeModFile(instance.id, file.kind, file.fileName);
      await refresh();
    });
  // A diagnosis that comes back after another instance was chosen belongs to that earlier one.
  const shownId = useRef(instance.id);
  shownId.current = instance.id;
  const diagnose = () =>
    run('crash', async () => {
      const id = instance.id;
      const analysis = await p.client.getCrashAnalysis(id);
      if (id === shownId.current) setCrash(analysis);
    });
  const openFolder = (subFolder: string | null) => {
    p.client.openInstanceFolder(instance.id, subFolder).catch(() => undefined);
  };
  const toggleCompanion = async () => {
    setSyncing(true);
    try {
      await p.onToggleVornVisuals(!companionActive);
      await refresh();
    } finally {
      setSyncing(false);
    }
  };
  const join = (address: string) => {
    if (!playClosed) p.onPlay(address, null);
  };

  const tabs: { id: Tab; label: string; count?: number }[] = [
    { id: 'overview', label: 'Overview' },
    { id: 'mods', label: 'Mods', count: lists ? mods.length : undefined },
    { id: 'worlds', label: 'Worlds', count: lists?.worlds.length },
    { id: 'multiplayer', label: 'Multiplayer', count: p.servers.length },
    { id: 'packs', label: 'Packs', count: lists ? packs.length : undefined },
    { id: 'console', label: 'Console' },
  ];

  const subtitle: ReactNode[] = [lastPlayedText(instance.lastPlayed), modCountText(mods.length), `${gigabytes(instance.ramMb)} GB RAM`];
  if (companionActive) {
    subtitle.push(
      <span key="hint" className="home-visuals-hint">
        Right Shift in-game for Vorn Visuals menu
      </span>,
    );
  }

  return (
    <div className="home" data-testid="home">
      <div className="home-pills">
        <span className="home-pill engine">
          <Cpu size={13} /> C++ engine
        </span>
        <span className="home-pill">
          <GrassBlockIcon /> Java Edition
        </span>
        {source && <span className={`source-pill ${instance.source === 'modrinth' || instance.source === 'curseforge' ? instance.source : 'imported'}`}>{source}</span>}
      </div>

      <div className="home-title">
        <InstanceIcon icon={instance.icon} size={48} />
        <div className="home-title-text title-plate">
          <h1>{instance.name}</h1>
          <p className="home-subtitle">
            {subtitle.map((part, i) => (
              <span key={i}>
                {i > 0 && <span className="home-sep"> · </span>}
                {part}
              </span>
            ))}
          </p>
        </div>
      </div>

      <div className="home-actions">
        {p.isRunning ? (
          <button type="button" className="btn btn-danger home-play" onClick={p.onStop}>
            <SteadyWidth sizes={PLAY_SIZES}>
              <Square size={16} /> Stop Game
            </SteadyWidth>
          </button>
        ) : (
          <button
            type="button"
            className="btn btn-primary home-play"
            disabled={playClosed}
            onClick={() => p.onPlay(null, companionActive)}
          >
            <SteadyWidth sizes={PLAY_SIZES}>
              {preparing ? (
                <>
                  Preparing {p.progress?.progress ?? 0}% <Ellipsis size={16} />
                </>
              ) : p.launchBlocked ? (
                <>
                  <Loader2 size={16} className="spin" /> {companionActive ? 'Play \u00b7 Vorn Visuals' : 'Play'}
                </>
              ) : companionActive ? (
                <>
                  <Sparkles size={16} /> Play · Vorn Visuals
                </>
              ) : (
                <>
                  <Play size={16} /> Play
                </>
              )}
            </SteadyWidth>
          </button>
        )}

        {capable ? (
          <button
            type="button"
            role="switch"
            aria-checked={companionActive}
            aria-label={TOGGLE_TITLE}
            title={TOGGLE_TITLE}
            className={`home-chip home-companion${companionActive ? ' on' : ''}`}
            disabled={syncing || p.isRunning || preparing}
            onClick={() => void toggleCompanion()}
          >
            {syncing ? <Loader2 size={16} className="spin" /> : <Sparkles size={16} className="home-companion-icon" data-meaning={companionActive ? 'companion on' : 'companion off'} />}
            <span className="home-chip-text">
              <small>Vorn Visuals</small>
              <b>
                <SteadyWidth sizes={COMPANION_STATES} align="start">
                  {syncing ? 'Syncing...' : companionActive ? 'Enabled' : 'Off'}
                </SteadyWidth>
              </b>
            </span>
            <span className={`toggle-switch${companionActive ? ' on' : ''}`} aria-hidden="true">
              <span className="toggle-knob" />
            </span>
          </button>
        ) : (
          <button
            type="button"
            title={PROFILE_TITLE}
            className="home-chip home-profile"
            disabled={p.isRunning || preparing}
            onClick={p.onCreateVisualsInstance}
          >
            <Sparkles size={16} className="home-profile-icon" data-meaning="companion profile" />
            <span className="home-chip-text">
              <small>Vorn Visuals (1.21.11+)</small>
              <b>+ Create 1.21.11 Profile</b>
            </span>
          </button>
        )}

        <button type="button" className="home-chip home-version" onClick={p.onOpenSettings}>
          <span className="home-chip-text">
            <small>Version</small>
            <b>{loaderText(instance)}</b>
          </span>
          <ChevronDown size={15} />
        </button>
        <button type="button" className="home-square" title="Open instance folder" aria-label="Open instance folder" onClick={() => openFolder(null)}>
          <FolderOpen size={17} />
        </button>
        <button type="button" className="home-square" title="Instance settings" aria-label="Instance settings" onClick={p.onOpenSettings}>
          <SlidersHorizontal size={17} />
        </button>
      </div>

      <form
        className="home-join"
        onSubmit={(e) => {
          e.preventDefault();
          const address = joinText.trim();
          if (address) join(address);
        }}
      >
        <UserPlus size={16} className="home-join-icon" />
        <input
          className="home-join-input"
          aria-label="Server address or invite code"
          placeholder="Paste a server address or invite code"
          value={joinText}
          onChange={(e) => setJoinText(e.target.value)}
        />
        <button type="submit" className="btn-sm btn-primary" disabled={!joinText.trim() || playClosed}>
          Join
        </button>
      </form>

      {p.progress && <LaunchProgress progress={p.progress} />}

      <div className="glass-card home-tabs-card">
        <div className="home-tabs" role="tablist" aria-label="Instance">
          {tabs.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              id={`home-tab-${t.id}`}
              aria-selected={tab === t.id}
              aria-controls="home-tab-panel"
              className={`home-tab${tab === t.id ? ' active' : ''}`}
              onClick={() => setTab(t.id)}
            >
              {t.label}
              {t.id !== 'overview' && t.id !== 'console' && (
                <span className="home-badge">{t.count === undefined ? '\u2026' : t.count}</span>
              )}
            </button>
          ))}
        </div>
        <div className="home-tab-panel" id="home-tab-panel" role="tabpanel" aria-labelledby={`home-tab-${tab}`}>
          {tab === 'overview' && (
            <>
              <div className="home-panel-head">
                <h3>Game log</h3>
                <button type="button" className="btn-sm" onClick={() => void diagnose()} disabled={busy.crash}>
                  {busy.crash ? <Loader2 size={14} className="spin" /> : <AlertTriangle size={14} />} Diagnostics
                </button>
                <span className="home-muted home-push">{lineCountText(p.logs.length)}</span>
              </div>
              {crash && (
                <div className={`home-diagnosis${crash.hasCrash ? ' crash' : ''}`} data-testid="diagnosis">
                  <b>{crash.cause}</b>
                  <span>{crash.fix}</span>
                </div>
              )}
              <ConsoleBox lines={overviewLines(p.logs)}>
                Ready to launch {instance.name} ({instance.mcVersion} · {instance.loader}). Press <b>Play</b> above to
                stream live download &amp; JVM output here.
              </ConsoleBox>
            </>
          )}

          {tab === 'mods' && (
            <>
              <div className="home-panel-head">
                <input
                  className="glass-input home-filter"
                  aria-label="Filter installed mods"
                  placeholder="Filter installed mods..."
                  value={filter}
                  onChange={(e) => setFilter(e.target.value)}
                />
                <button type="button" className="btn-sm" onClick={() => void addFiles('mod')} disabled={busy['add-mod']}>
                  {busy['add-mod'] ? <Loader2 size={14} className="spin" /> : <Plus size={14} />} Add .jar
                </button>
                <button type="button" className="btn-sm btn-primary" onClick={() => p.onNavigate('mods')}>
                  Browse Modrinth
                </button>
                <button type="button" className="icon-button" title="Refresh" aria-label="Refresh" onClick={() => void refresh()}>
                  <RefreshCw size={14} />
                </button>
              </div>
              {!lists ? (
                <Loading />
              ) : filterMods(mods, filter).length === 0 ? (
                <p className="home-empty">
                  No mods installed in this instance yet. Browse Modrinth or drop in local <code>.jar</code> files.
                </p>
              ) : (
                <div className="home-rows">
                  {filterMods(mods, filter).map((mod) => (
                    <FileRow
                      key={mod.fileName}
                      file={mod}
                      detail={`${mod.fileName} \u00b7 ${formatSize(mod.sizeBytes)}`}
                      dim={!mod.enabled}
                      switchTitle={mod.enabled ? 'Disable mod' : 'Enable mod'}
                      deleteTitle="Delete mod"
                      busy={busy}
                      onToggle={toggleFile}
                      onRemove={removeFile}
                    />
                  ))}
                </div>
              )}
            </>
          )}

          {tab === 'worlds' && (
            <>
              <div className="home-panel-head">
                <span className="home-muted">
                  Saved singleplayer worlds in <code>saves/</code>
                </span>
                <button type="button" className="btn-sm home-push" onClick={() => openFolder('saves')}>
                  <FolderOpen size={14} /> Open saves/
                </button>
              </div>
              {!lists ? (
                <Loading />
              ) : lists.worlds.length === 0 ? (
                <p className="home-empty">{keepTerms('No worlds found yet. Create a world in-game and it will appear here automatically.')}</p>
              ) : (
                <div className="home-rows">
                  {lists.worlds.map((world) => (
                    <div className="home-row" key={world.folder}>
                      <div className="home-row-text">
                        <b>{world.name}</b>
                        <span>
                          Updated {world.lastModified} · {formatSize(world.sizeBytes)}
                        </span>
                      </div>
                      <button type="button" className="btn-sm" onClick={() => openFolder(`saves/${world.folder}`)}>
                        Open Folder
                      </button>
                    </div>
                  ))}
                </div>
              )}
            </>
          )}

          {tab === 'multiplayer' && (
            <div className="home-rows">
              {p.servers.map((server) => (
                <div className="home-row" key={server.id}>
                  <Globe size={18} className="home-globe" />
                  <div className="home-row-text">
                    <b>{server.name}</b>
                    <span>
                      {server.address}
                      {server.description ? ` \u00b7 ${server.description}` : ''}
                    </span>
                  </div>
                  <button type="button" className="btn-sm btn-primary" disabled={playClosed} onClick={() => join(server.address)}>
                    <Play size={13} /> Join
                  </button>
                </div>
              ))}
            </div>
          )}

          {tab === 'packs' && (
            <>
              <div className="home-panel-head">
                <button type="button" className="btn-sm" onClick={() => void addFiles('resourcepack')} disabled={busy['add-resourcepack']}>
                  {busy['add-resourcepack'] ? <Loader2 size={14} className="spin" /> : <Plus size={14} />} Add Resource Pack (.zip)
                </button>
                <button type="button" className="btn-sm" onClick={() => void addFiles('shaderpack')} disabled={busy['add-shaderpack']}>
                  {busy['add-shaderpack'] ? <Loader2 size={14} className="spin" /> : <Layers size={14} />} Add Shader Pack (.zip)
                </button>
              </div>
              {!lists ? (
                <Loading />
              ) : packs.length === 0 ? (
                <p className="home-empty">No resource packs or shader packs installed yet.</p>
              ) : (
                <div className="home-rows">
                  {packs.map((pack) => (
                    <FileRow
                      key={`${pack.kind}/${pack.fileName}`}
                      file={pack}
                      detail={`${pack.kind === 'shaderpack' ? 'Shader Pack' : 'Resource Pack'} \u00b7 ${formatSize(pack.sizeBytes)}`}
                      dim={false}
                      busy={busy}
                      onToggle={toggleFile}
                      onRemove={removeFile}
                    />
                  ))}
                </div>
              )}
            </>
          )}

          {tab === 'console' && (
            <>
              <div className="home-panel-head">
                <h3>Live JVM Output</h3>
                <button type="button" className="btn-sm home-push" onClick={() => void diagnose()} disabled={busy.crash}>
                  {busy.crash ? <Loader2 size={14} className="spin" /> : <AlertTriangle size={14} />} Analyze Crash
                </button>
                <button type="button" className="btn-sm" onClick={p.onClearLogs}>
                  Clear
                </button>
              </div>
              <ConsoleBox lines={p.logs} tall>
                No console lines yet.
              </ConsoleBox>
            </>
          )}
        </div>
      </div>
    </div>
  );
}

function LaunchProgress({ progress }: { progress: LaunchProgressPayload }) {
  const states = stepStates(progress);
  return (
    <div className="glass-card home-progress" data-testid="launch-progress">
      <ProgressBar value={progress.progress} shown={barWidth(progress.progress)} label="Launch progress" />
      <div className="home-progress-text">
        <span>{progress.detail}</span>
        <span className="home-muted">{progress.subDetail}</span>
      </div>
      <ol className="home-steps">
        {LAUNCH_STEPS.map((step, i) => (
          <li key={step.key} className={`home-step ${states[i]}`} data-state={states[i]}>
            <span className="home-step-mark" aria-hidden="true" />
            {step.label}
          </li>
        ))}
      </ol>
    </div>
  );
}

/** Console lines as text, one element each, in arrival order; the box never scrolls by itself. */
function ConsoleBox({ lines, tall = false, children }: { lines: GameLogPayload[]; tall?: boolean; children: ReactNode }) {
  return (
    <div className={`console-box home-console${tall ? ' tall' : ''}`} data-testid="console">
      {lines.length === 0 ? (
        <span className="home-console-empty">{children}</span>
      ) : (
        lines.map((l, i) => (
          <div key={i} className={`console-line${l.level === 'error' || l.level === 'warn' ? ` ${l.level}` : ''}`}>
            {l.line}
          </div>
        ))
      )}
    </div>
  );
}

function FileRow(props: {
  file: InstanceFile;
  detail: string;
  dim: boolean;
  switchTitle?: string;
  deleteTitle?: string;
  busy: Record<string, boolean>;
  onToggle: (f: InstanceFile) => void;
  onRemove: (f: InstanceFile) => void;
}) {
  const { file } = props;
  return (
    <div className={`home-row${props.dim ? ' dim' : ''}`} data-file={file.fileName}>
      <div className="home-row-text">
        <b>{file.displayName}</b>
        <span>{props.detail}</span>
      </div>
      <span title={props.switchTitle}>
        <Switch
          checked={file.enabled}
          label={props.switchTitle ?? `${file.enabled ? 'Disable' : 'Enable'} ${file.displayName}`}
          onChange={() => props.onToggle(file)}
        />
      </span>
      <button
        type="button"
        className="icon-button home-delete"
        title={props.deleteTitle}
        aria-label={props.deleteTitle ?? `Delete ${file.displayName}`}
        onClick={() => props.onRemove(file)}
      >
        <Trash2 size={14} />
      </button>
    </div>
  );
}

function Loading() {
  return (
    <p className="home-empty home-loading" role="status">
      <Loader2 size={15} className="spin" /> Loading…
    </p>
  );
}
