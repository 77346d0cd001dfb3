import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import {
  Check,
  Cpu,
  Download,
  FolderOpen,
  Globe,
  Info,
  Loader2,
  Monitor,
  Pencil,
  RefreshCw,
  Shield,
  ShieldCheck,
  Trash2,
  User,
} from 'lucide-react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { Segmented } from '../../components/Segmented';
import { Switch } from '../../components/Switch';
import { keepTerms } from '../../components/Terms';
import { Logo, UserIcon } from '../../components/widgets';
import type { AccountView, JavaRuntimeInfo, LauncherSettings, ToastKind, UpdateCheckResult } from '../../types';
import { ACCENT_SWATCHES, activeAfterRemove, ramLabel, releaseStatus, typedAccent, updateStatus, visualsVersions } from './rules';
import '../shared/screen.css';
import './settings.css';

type Section = 'account' | 'updates' | 'appearance' | 'network' | 'game' | 'about';

const SECTIONS: { id: Section; label: string; icon: typeof User }[] = [
  { id: 'account', label: ' Account', icon: User },
  { id: 'updates', label: ' Updates', icon: RefreshCw },
  { id: 'appearance', label: ' Launcher', icon: Monitor },
  { id: 'network', label: ' Network', icon: Globe },
  { id: 'game', label: ' Game & Java', icon: Cpu },
  { id: 'about', label: ' About', icon: Info },
];

export const BUILT_IN_FEED_URL = 'https://vornlauncher.net/updates/manifest.json';
const JAVA_MAJORS = [8, 17, 21, 25];

export interface SettingsProps {
  client: CommandClient;
  accounts: AccountView[];
  activeAccount: AccountView | null;
  settings: LauncherSettings;
  dataDir: string;
  appVersion: string;
  updateCheck: UpdateCheckResult | null;
  checkingUpdates: boolean;
  onCheckUpdates: (url: string | null) => void;
  onOpenUpdateModal: () => void;
  onUpdateSettings: (settings: LauncherSettings) => void;
  onAccountsChanged: (accounts: AccountView[], activeId?: string | null) => void;
  onOpenMsLogin: () => void;
  notify: (message: string, kind?: ToastKind) => void;
}

export function SettingsScreen(p: SettingsProps) {
  const [section, setSection] = useState<Section>('account');
  // The screen's own state lives here, not in a section, so it survives a switch between sections.
  const [newName, setNewName] = useState('');
  const accent = useAccentText(p.settings.accentColor);
  const java = useJavaRuntimes(p.client, p.notify);
  const edit = <K extends keyof LauncherSettings>(key: K, value: LauncherSettings[K]) =>
    p.onUpdateSettings({ ...p.settings, [key]: value });

  return (
    <div className="screen settings-screen" data-testid="settings-screen">
      <div className="title-plate">
        <h1 className="settings-title">Settings</h1>
        <p className="screen-line">Accounts, updates, appearance, and the launcher itself.</p>
      </div>
      <div className="settings-grid">
        <nav className="glass-card settings-menu" aria-label="Settings sections">
          {SECTIONS.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              className={`settings-menu-item${section === id ? ' active' : ''}`}
              aria-current={section === id ? 'true' : undefined}
              onClick={() => setSection(id)}
            >
              <Icon size={15} />
              {label}
            </button>
          ))}
        </nav>
        <div className="settings-cards" data-section={section}>
          {section === 'account' && <AccountSection {...p} newName={newName} setNewName={setNewName} />}
          {section === 'updates' && <UpdatesSection {...p} edit={edit} />}
          {section === 'appearance' && <AppearanceSection settings={p.settings} edit={edit} accent={accent} />}
          {section === 'network' && <NetworkSection settings={p.settings} edit={edit} />}
          {section === 'game' && <GameSection settings={p.settings} edit={edit} java={java} />}
          {section === 'about' && <AboutSection client={p.client} appVersion={p.appVersion} dataDir={p.dataDir} />}
        </div>
      </div>
    </div>
  );
}

type Edit = <K extends keyof LauncherSettings>(key: K, value: LauncherSettings[K]) => void;

/** The typed accent: follows a saved accent in the same render as the swatches, so the two never disagree on screen. */
function useAccentText(accentColor: string) {
  const [text, setText] = useState(accentColor);
  const [followed, setFollowed] = useState(accentColor);
  if (followed !== accentColor) {
    setFollowed(accentColor);
    setText(accentColor);
  }
  return { text, setText };
}
type AccentText = ReturnType<typeof useAccentText>;

/** The Java runtime list and the install that runs, kept while the screen is shown. */
function useJavaRuntimes(client: CommandClient, notify: (message: string, kind?: ToastKind) => void) {
  const [runtimes, setRuntimes] = useState<JavaRuntimeInfo[]>([]);
  const [loading, setLoading] = useState(true);
  const [installing, setInstalling] = useState<number | null>(null);
  const alive = useRef(true);
  const latest = useRef(0);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const refresh = useCallback(async () => {
    const ticket = ++latest.current;
    setLoading(true);
    try {
      const list = await client.listJavaRuntimes();
      if (alive.current && ticket === latest.current) setRuntimes(list);
    } catch {
      // The previous list stays.
    } finally {
      if (alive.current && ticket === latest.current) setLoading(false);
    }
  }, [client]);

  const install = async (major: number) => {
    setInstalling(major);
    try {
      const runtime = await client.installJavaRuntime(major);
      notify(`Installed Adoptium Temurin Java ${runtime.major}!`, 'success');
      void refresh();
    } catch (reason) {
      notify(errorText(reason), 'error');
    } finally {
      if (alive.current) setInstalling(null);
    }
  };

  return { runtimes, loading, installing, refresh, install };
}
type JavaRuntimes = ReturnType<typeof useJavaRuntimes>;

function Row({ title, hint, children }: { title: ReactNode; hint: ReactNode; children: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <div className="settings-row-title">{title}</div>
        <div className="hint">{hint}</div>
      </div>
      {children}
    </div>
  );
}

function AccountSection({ newName, setNewName, ...p }: SettingsProps & { newName: string; setNewName: (text: string) => void }) {
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);
  const renameBusy = useRef(false);
  const active = p.activeAccount;
  const microsoft = active?.type === 'microsoft';
  const release = releaseStatus(p.updateCheck, p.checkingUpdates);

  const add = async () => {
    const name = newName.trim();
    if (!name) return;
    try {
      const account = await p.client.createOffline(name);
      p.onAccountsChanged([...p.accounts, account], account.id);
      setNewName('');
      p.notify(`Added offline profile "${account.username}"`, 'success');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    }
  };

  const choose = async (id: string) => {
    try {
      await p.client.setActiveAccount(id);
      p.onAccountsChanged(p.accounts, id);
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    }
  };

  // Enter and the blur that may follow it commit once: a rename in flight is not sent again.
  const commitRename = async () => {
    if (!renaming || renameBusy.current) return;
    const text = renaming.text.trim();
    if (!text) {
      setRenaming(null);
      return;
    }
    renameBusy.current = true;
    try {
      const account = await p.client.renameOffline(renaming.id, text);
      p.onAccountsChanged(p.accounts.map((a) => (a.id === account.id ? account : a)));
      setRenaming(null);
      p.notify(`Renamed to "${account.username}"`, 'success');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    } finally {
      renameBusy.current = false;
    }
  };

  const remove = async (id: string) => {
    try {
      const remaining = await p.client.removeAccount(id);
      p.onAccountsChanged(remaining, activeAfterRemove(remaining, active?.id));
      p.notify('Account removed.', 'info');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    }
  };

  return (
    <>
      <section className="glass-card" aria-label="Account">
        <div className="account-card-head">
          <span className="user-tile">
            <UserIcon size={30} />
          </span>
          <div className="account-card-text">
            <div className="account-card-name">{active?.username ?? 'Player'}</div>
            <div className="status-line">
              <span className={`status-dot ${microsoft ? 'ready' : 'needs'}`} />
              {microsoft ? 'Microsoft \u00b7 online servers, skins & capes' : 'Offline \u00b7 single player and LAN worlds'}
            </div>
          </div>
          <button type="button" className="btn btn-sm btn-primary push-right" onClick={p.onOpenMsLogin}>
            <Shield size={13} /> Sign in with Microsoft
          </button>
        </div>
        <div className="settings-label">Accounts &amp; offline names</div>
        <div className="chip-row" data-testid="account-chips">
          {p.accounts.map((a) => {
            const isActive = active?.id === a.id;
            const editing = renaming?.id === a.id;
            return (
              <div key={a.id} className={`account-chip${isActive ? ' active' : ''}`} data-account={a.id}>
                <User size={14} />
                {editing ? (
                  <input
                    className="chip-input"
                    aria-label={`New name for ${a.username}`}
                    autoFocus
                    value={renaming.text}
                    onChange={(e) => setRenaming({ id: a.id, text: e.target.value })}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') {
                        e.preventDefault();
                        void commitRename();
                      }
                    }}
                    onBlur={() => void commitRename()}
                  />
                ) : (
                  <button type="button" className="chip-name" onClick={() => void choose(a.id)}>
                    {a.username}
                  </button>
                )}
                {isActive && <Check size={14} className="chip-check" aria-label="Active" data-meaning="active account" />}
                {a.type !== 'microsoft' && !editing && (
                  <button
                    type="button"
                    className="chip-button"
                    title="Rename"
                    aria-label={`Rename ${a.username}`}
                    onClick={() => setRenaming({ id: a.id, text: a.username })}
                  >
                    <Pencil size={12} />
                  </button>
                )}
                {p.accounts.length > 1 && (
                  <button type="button" className="chip-button" title="Remove" aria-label={`Remove ${a.username}`} onClick={() => void remove(a.id)}>
                    <Trash2 size={12} />
                  </button>
                )}
              </div>
            );
          })}
          <form
            className="chip-form"
            onSubmit={(e) => {
              e.preventDefault();
              void add();
            }}
          >
            <input className="glass-input chip-add" aria-label="Add a name" placeholder="Add a name" value={newName} onChange={(e) => setNewName(e.target.value)} />
            <button type="submit" className="btn btn-sm">
              Add
            </button>
          </form>
        </div>
        <p className="hint">3 to 16 letters, numbers or underscores. Switch names from the top bar too. Online servers require a Microsoft account.</p>
      </section>
      <section className="glass-card privacy-card" aria-label="Privacy">
        <div className="privacy-title">
          <ShieldCheck size={18} />
          Your Microsoft Account Stays Private on This PC
        </div>
        <p>
          {keepTerms("Sign-in uses Microsoft's official OAuth 2.0 device-code flow at ")}
          <code>microsoft.com/link</code>, so Vorn never sees your password. Refresh tokens are encrypted per user with{' '}
          <b className="nowrap">AES-256-GCM</b> under a key only you can read (<code>~/.config/vorn/token.key</code>) in{' '}
          <code>~/.local/share/Vorn/accounts.json</code>, automatically redacted from game logs, and never sent to any update server or
          shared with other users.
        </p>
      </section>
      <section className="glass-card release-card" aria-label="Release">
        <Logo size={42} />
        <div>
          <div className="release-name">Vorn</div>
          <div className="hint">{`Release ${p.appVersion}`}</div>
        </div>
        <span className={`status-line push-right update-status ${release.tone}`} data-testid="release-status">
          <span className={`status-dot ${release.dot}`} /> {release.text}
        </span>
      </section>
    </>
  );
}

function UpdatesSection(p: SettingsProps & { edit: Edit }) {
  const status = updateStatus(p.updateCheck);
  const versions = visualsVersions(p.updateCheck);
  const feed = p.settings.updateManifestUrl ?? '';
  const check = () => p.onCheckUpdates(feed ? feed : null);
  return (
    <>
      <section className="glass-card update-status-card" aria-label="Update status">
        <Logo size={42} />
        <div className="update-status-text">
          <div className="release-name">Vorn Launcher &amp; Vorn Visuals</div>
          {/* Each label keeps its version on its line; the line breaks only after a separator. */}
          <div className="hint">
            <span className="nowrap">{`Launcher v${p.appVersion} \u00b7`}</span>{' '}
            <span className="nowrap">{`Visuals 1.21.11: ${versions.current} \u00b7`}</span>{' '}
            <span className="nowrap">{`Visuals 26.x: ${versions.next}`}</span>
          </div>
          <div className={`status-line update-status ${status.tone}`} data-testid="update-status">
            <span className={`status-dot ${status.dot}`} />
            {status.text}
          </div>
        </div>
        <div className="update-actions push-right">
          {p.updateCheck?.updateAvailable && (
            <button type="button" className="btn btn-sm btn-primary" onClick={p.onOpenUpdateModal}>
              <Download size={13} /> Install Update
            </button>
          )}
          <button type="button" className="btn btn-sm" disabled={p.checkingUpdates} onClick={check}>
            {p.checkingUpdates ? <Loader2 size={13} className="spin" /> : <RefreshCw size={13} />}
            Check for Updates
          </button>
        </div>
      </section>
      <section className="glass-card" aria-label="Update feed">
        <label className="settings-label" htmlFor="update-feed-url">
          Update Feed URL (manifest.json)
        </label>
        <div className="hint">
          {keepTerms('Leave blank to use the official Vorn website URL compiled into vorn-launcher, or paste a custom HTTPS (or localhost)')}{' '}
          <code>manifest.json</code> URL to test mod updates live.
        </div>
        <div className="feed-row">
          <input
            id="update-feed-url"
            className="glass-input mono grow"
            placeholder={BUILT_IN_FEED_URL}
            value={feed}
            onChange={(e) => p.edit('updateManifestUrl', e.target.value)}
          />
          <button type="button" className="btn btn-sm" disabled={p.checkingUpdates} onClick={check}>
            Test
          </button>
        </div>
        <div className="separator" />
        <Row title="Install new versions automatically" hint="Your selected version only changes if you were playing the newest one.">
          <Switch label="Install new versions automatically" checked={p.settings.autoInstallUpdates} onChange={() => p.edit('autoInstallUpdates', !p.settings.autoInstallUpdates)} />
        </Row>
        <div className="separator" />
        <Row
          title="Delete old versions automatically"
          hint="Keeps the 2 newest, the one in use, and the ones your instances use. Deleted versions install again from the Versions page."
        >
          <Switch label="Delete old versions automatically" checked={p.settings.autoDeleteOldVersions} onChange={() => p.edit('autoDeleteOldVersions', !p.settings.autoDeleteOldVersions)} />
        </Row>
      </section>
    </>
  );
}

function AppearanceSection({ settings, edit, accent }: { settings: LauncherSettings; edit: Edit; accent: AccentText }) {
  const { text: accentText, setText: setAccentText } = accent;
  const current = settings.accentColor.toLowerCase();
  return (
    <section className="glass-card" aria-label="Launcher">
      <Row title="Appearance" hint="Dark by default. System follows your desktop's light or dark mode.">
        <Segmented
          label="Appearance"
          value={settings.appearance}
          onChange={(v) => edit('appearance', v)}
          options={['dark', 'light', 'system'].map((v) => ({ value: v, label: v[0].toUpperCase() + v.slice(1) }))}
        />
      </Row>
      <div className="separator" />
      <Row
        title="Launcher theme"
        hint="Horizon paints the retro twilight sunset sky. First Light paints the sky just before sunrise with cool indigo tones."
      >
        <Segmented
          label="Launcher theme"
          value={settings.theme}
          onChange={(v) => edit('theme', v)}
          options={[
            { value: 'horizon', label: 'Horizon' },
            { value: 'first-light', label: 'First Light' },
          ]}
        />
      </Row>
      <div className="separator" />
      <Row title="Accent colour" hint="Colours the buttons, the switches, and the sky glow. Pick one, or type any hex colour.">
        <div className="accent-picker">
          {ACCENT_SWATCHES.map((c) => (
            <button
              key={c}
              type="button"
              title={c}
              aria-label={c}
              aria-pressed={c.toLowerCase() === current}
              className={`swatch${c.toLowerCase() === current ? ' chosen' : ''}`}
              style={{ background: c, boxShadow: `0 0 12px ${c}88` }}
              onClick={() => edit('accentColor', c)}
            />
          ))}
          <input
            className="glass-input mono accent-field"
            aria-label="Accent colour"
            value={accentText}
            onChange={(e) => setAccentText(e.target.value)}
            onBlur={() => {
              const value = typedAccent(accentText);
              if (value) edit('accentColor', value);
            }}
          />
        </div>
      </Row>
    </section>
  );
}

function NetworkSection({ settings, edit }: { settings: LauncherSettings; edit: Edit }) {
  return (
    <section className="glass-card" aria-label="Network">
      <label className="settings-label" htmlFor="curseforge-key">
        CurseForge API Key (optional)
      </label>
      <div className="hint">
        Vorn already imports CurseForge .zip packs via CFWidget/CDN and imports installed CurseForge folders without a key. Adding an
        official CurseForge key improves reliability for older packs.
      </div>
      <input
        id="curseforge-key"
        type="password"
        autoComplete="off"
        className="glass-input field"
        placeholder="Optional CurseForge x-api-key"
        value={settings.curseforgeApiKey}
        onChange={(e) => edit('curseforgeApiKey', e.target.value)}
      />
      <div className="separator" />
      <label className="settings-label" htmlFor="ms-client-id">
        Microsoft Azure Client ID
      </label>
      <div className="hint">
        {keepTerms(
          'Used for Microsoft OAuth device-code sign-in. Defaults to a personal-account public client ID; override with your own Azure App ID anytime.',
        )}
      </div>
      <input
        id="ms-client-id"
        className="glass-input field"
        value={settings.msClientId}
        onChange={(e) => edit('msClientId', e.target.value)}
      />
    </section>
  );
}

function GameSection({ settings, edit, java }: { settings: LauncherSettings; edit: Edit; java: JavaRuntimes }) {
  const { runtimes, loading, installing, refresh, install } = java;
  // Each entry of the section asks for the list again.
  useEffect(() => {
    void refresh();
  }, [refresh]);

  return (
    <>
      <section className="glass-card" aria-label="Java Runtimes">
        <div className="java-head">
          <div>
            <h2 className="card-title">Java Runtimes</h2>
            <div className="hint">
              Vorn automatically picks Java 8, 17, 21, or 25 per Minecraft version, or installs official Adoptium Temurin JDKs in one click.
            </div>
          </div>
          <button type="button" className="btn btn-sm push-right" onClick={() => void refresh()}>
            <RefreshCw size={13} className={loading ? 'spin' : undefined} /> Rescan
          </button>
        </div>
        <div className="java-installs">
          {JAVA_MAJORS.map((major) => (
            <button key={major} type="button" className="btn btn-sm" disabled={installing !== null} onClick={() => void install(major)}>
              {installing === major ? <Loader2 size={13} className="spin" /> : <Download size={13} />}
              {`Install Temurin Java ${major}`}
            </button>
          ))}
        </div>
        <div className="java-list" data-testid="java-list" aria-busy={loading}>
          {runtimes.length === 0 ? (
            loading ? (
              <div className="loading-card" role="status">
                <Loader2 size={15} className="spin" />
                Scanning for Java runtimes...
              </div>
            ) : (
              <p className="hint">
                No local Java runtimes detected yet. Vorn will automatically download the right Temurin JDK when you press Play, or install one
                above now.
              </p>
            )
          ) : (
            runtimes.map((r) => (
              <div key={r.path} className="java-row">
                <div className="java-row-text">
                  <b>{`Java ${r.major} ${r.managed ? '(Vorn Managed)' : ''}`}</b>
                  <span className="java-path one-line">{r.path}</span>
                </div>
                <span className="ready-pill">Ready</span>
              </div>
            ))
          )}
        </div>
      </section>
      <section className="glass-card" aria-label="Game">
        <div className="ram-head">
          <label className="settings-row-title" htmlFor="default-ram">
            Default RAM Allocation
          </label>
          <b className="ram-value">{ramLabel(settings.defaultRamMb)}</b>
        </div>
        <input
          id="default-ram"
          type="range"
          className="ram-slider"
          min={2048}
          max={16384}
          step={512}
          value={settings.defaultRamMb}
          onChange={(e) => edit('defaultRamMb', Number(e.target.value))}
        />
        <div className="separator" />
        <Row
          title="Backup configs on launch"
          hint={
            <>
              Automatically snapshots <code>config/</code> and <code>options.txt</code> before launching.
            </>
          }
        >
          <Switch label="Backup configs on launch" checked={settings.backupConfigsOnLaunch} onChange={() => edit('backupConfigsOnLaunch', !settings.backupConfigsOnLaunch)} />
        </Row>
      </section>
    </>
  );
}

function AboutSection({ client, appVersion, dataDir }: { client: CommandClient; appVersion: string; dataDir: string }) {
  return (
    <section className="glass-card about-card" aria-label="About">
      <Logo size={48} />
      <div className="about-name">Vorn Launcher</div>
      <div className="hint">{`Version ${appVersion}`}</div>
      <div className="data-dir selectable">{`Data directory: ${dataDir}`}</div>
      <button type="button" className="btn btn-sm" onClick={() => void client.openDataFolder().catch(() => undefined)}>
        <FolderOpen size={13} /> Open Vorn Data Folder
      </button>
    </section>
  );
}
