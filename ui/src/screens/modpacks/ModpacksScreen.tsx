import { useState } from 'react';
import { Download, FolderInput, FolderOpen, Loader2, Package, Play, Search, Share2, Upload } from 'lucide-react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { ProgressBar } from '../../components/ProgressBar';
import { Segmented } from '../../components/Segmented';
import { Select } from '../../components/Select';
import { InstanceIcon } from '../../components/widgets';
import type { ImportProgressPayload, ImportResult, Instance, ToastKind } from '../../types';
import { HitIcon } from '../shared/HitCard';
import { useOneAtATime, useSearch } from '../shared/useSearch';
import { compactCount, sourcePill } from './format';
import '../shared/screen.css';
import './modpacks.css';

type Tab = 'mine' | 'discover';

const LOADERS = [
  { value: 'all', label: 'All Loaders' },
  { value: 'fabric', label: 'Fabric' },
  { value: 'neoforge', label: 'NeoForge' },
  { value: 'forge', label: 'Forge' },
  { value: 'quilt', label: 'Quilt' },
];

interface Props {
  client: CommandClient;
  instances: Instance[];
  importProgress: ImportProgressPayload | null;
  /** True while the instance runs or its launch is on its way. */
  isBusy: (instanceId: string) => boolean;
  onSelectInstance: (id: string, goHome: boolean) => void;
  onLaunchInstance: (id: string) => void;
  onImported: (result: ImportResult) => void;
  notify: (message: string, kind?: ToastKind) => void;
}

export function ModpacksScreen(p: Props) {
  const [tab, setTab] = useState<Tab>('mine');
  const [text, setText] = useState('');
  const [loader, setLoader] = useState('all');
  const [importing, setImporting] = useState(false);
  const { hits, searching, search } = useSearch(p.client, p.notify);
  const install = useOneAtATime<string>();

  const discover = () =>
    search({ query: text, projectType: 'modpack', loader, gameVersion: 'all', category: 'all', offset: 0 });

  // Only a switch to "discover" searches: a click on the tab already shown does not.
  const switchTab = (next: Tab) => {
    if (next === tab) return;
    setTab(next);
    if (next === 'discover' && hits.length === 0) void discover();
  };

  const runImport = async (pick: () => Promise<string | null>, run: (path: string) => Promise<ImportResult>, toast: (r: ImportResult) => [string, ToastKind]) => {
    let path: string | null;
    try {
      path = await pick();
    } catch (reason) {
      p.notify(errorText(reason), 'error');
      return;
    }
    if (!path) return;
    setImporting(true);
    try {
      const result = await run(path);
      p.onImported(result);
      p.notify(...toast(result));
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    } finally {
      if (install.alive.current) setImporting(false);
    }
  };

  // An import that left something out says so, so the player keeps the original.
  const importToast =
    (from: string) =>
    (r: ImportResult): [string, ToastKind] =>
      r.warnings.length > 0
        ? [`Imported "${r.instance.name}"${from} (${r.filesDownloaded} files, ${r.warnings.length} warnings).`, 'info']
        : [`Imported "${r.instance.name}"${from} (${r.filesDownloaded} files)!`, 'success'];
  const importArchive = () => runImport(p.client.pickModpackFile, p.client.importModpackArchive, importToast(''));
  const importFolder = () => runImport(p.client.pickInstanceFolder, p.client.importInstanceFolder, importToast(' from folder'));

  const installPack = (projectId: string) =>
    install.run(projectId, async () => {
      try {
        const result = await p.client.modrinthInstallPack(projectId);
        p.onImported(result);
        p.notify(`Installed Modrinth modpack "${result.instance.name}"!`, 'success');
        if (install.alive.current) setTab('mine');
      } catch (reason) {
        p.notify(errorText(reason), 'error');
      }
    });

  const exportPack = async (instance: Instance) => {
    try {
      const path = await p.client.pickExportPath(instance.folderName);
      if (!path) return;
      const count = await p.client.exportMrpack(instance.id, path);
      p.notify(`Exported ${instance.name}.mrpack (${count} files).`, 'success');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    }
  };

  const progress = p.importProgress && p.importProgress.progress < 100 ? p.importProgress : null;

  return (
    <div className="screen modpacks-screen" data-testid="modpacks-screen">
      <section className="glass-card">
        <div className="screen-head">
          <div>
            <h1 className="screen-title">Modpacks &amp; Instances</h1>
            <p className="screen-line">
              View your modpacks or import directly from Modrinth (.mrpack), CurseForge (.zip), or existing launcher folders.
            </p>
          </div>
          <Segmented
            label="Modpack view"
            value={tab}
            onChange={switchTab}
            options={[
              { value: 'mine', label: `My Modpacks (${p.instances.length})` },
              { value: 'discover', label: 'Discover Modrinth' },
            ]}
          />
        </div>
        <div className="import-row">
          <button type="button" className="btn btn-modrinth" disabled={importing} onClick={importArchive}>
            <Upload size={15} />
            Import Modrinth (.mrpack)
          </button>
          <button type="button" className="btn btn-curseforge" disabled={importing} onClick={importArchive}>
            <Package size={15} />
            Import CurseForge (.zip)
          </button>
          <button type="button" className="btn" disabled={importing} onClick={importFolder}>
            <FolderInput size={15} />
            Import CurseForge / Modrinth / Prism Folder
          </button>
          {importing && <Loader2 size={16} className="spin import-busy" aria-label="Importing" />}
        </div>
        {progress && (
          <div className="import-progress" data-testid="import-progress">
            <div className="import-progress-line">
              <span className="import-progress-text">{`${progress.stage} \u00b7 ${progress.detail}`}</span>
              <span className="import-progress-percent">{`${progress.progress}%`}</span>
            </div>
            <ProgressBar value={progress.progress} label="Import progress" />
          </div>
        )}
      </section>

      {tab === 'mine' ? (
        <div className="card-grid" data-testid="my-modpacks">
          {p.instances.map((inst) => {
            const pill = sourcePill(inst.source);
            return (
              <article key={inst.id} className="glass-card pack-card" aria-label={inst.name}>
                <div className="pack-card-head">
                  <InstanceIcon icon={inst.icon} size={44} />
                  <div className="pack-card-title">
                    <h3 className="one-line">{inst.name}</h3>
                    <span className={`source-pill ${pill.tone}`}>{pill.label}</span>
                  </div>
                </div>
                <div className="pack-card-meta">{`${inst.mcVersion} \u00b7 ${inst.loader}`}</div>
                <p className="pack-card-summary">{inst.summary || `${inst.mcVersion} ${inst.loader} instance managed by Vorn.`}</p>
                <div className="pack-card-actions">
                  <button
                    type="button"
                    className="btn btn-sm btn-primary"
                    disabled={p.isBusy(inst.id)}
                    onClick={() => {
                      p.onSelectInstance(inst.id, true);
                      p.onLaunchInstance(inst.id);
                    }}
                  >
                    <Play size={13} />
                    Play
                  </button>
                  <button type="button" className="btn btn-sm" onClick={() => p.onSelectInstance(inst.id, true)}>
                    Manage
                  </button>
                  <button
                    type="button"
                    className="btn btn-sm icon-only"
                    title="Open Folder"
                    aria-label="Open Folder"
                    onClick={() => void p.client.openInstanceFolder(inst.id, null).catch(() => undefined)}
                  >
                    <FolderOpen size={14} />
                  </button>
                  <button type="button" className="btn btn-sm icon-only" title="Export .mrpack" aria-label="Export .mrpack" onClick={() => void exportPack(inst)}>
                    <Share2 size={14} />
                  </button>
                </div>
              </article>
            );
          })}
        </div>
      ) : (
        <>
          <form
            className="glass-card search-form"
            role="search"
            onSubmit={(e) => {
              e.preventDefault();
              void discover();
            }}
          >
            <Search size={16} className="search-icon" aria-hidden="true" />
            <input
              className="glass-input search-input"
              aria-label="Search Modrinth modpacks"
              placeholder="Search Modrinth modpacks (Fabulously Optimized, Cobblemon, Better MC...)"
              value={text}
              onChange={(e) => setText(e.target.value)}
            />
            <Select aria-label="Loader" value={loader} choices={LOADERS} onChange={setLoader} />
            <button type="submit" className="btn btn-primary" disabled={searching}>
              {searching ? <Loader2 size={15} className="spin" /> : <Search size={15} />}
              Search
            </button>
          </form>
          {searching ? (
            <div className="glass-card loading-card" role="status">
              <Loader2 size={18} className="spin" />
              Fetching Modrinth modpacks...
            </div>
          ) : (
            <div className="card-grid" data-testid="modpack-hits">
              {hits.map((hit) => (
                <article key={hit.id} className="glass-card pack-card hit-card" aria-label={hit.title}>
                  <div className="pack-card-head">
                    <HitIcon hit={hit} size={44} />
                    <div className="pack-card-title">
                      <h3 className="one-line">{hit.title}</h3>
                      <span className="hit-byline">{`by ${hit.author || 'Modrinth'} \u00b7 ${compactCount(hit.downloads)} downloads`}</span>
                    </div>
                  </div>
                  <p className="two-lines">{hit.description}</p>
                  <div className="pack-card-actions">
                    <span className="source-pill modrinth">Modrinth Pack</span>
                    <button
                      type="button"
                      className="btn btn-sm btn-primary push-right"
                      disabled={install.running !== null}
                      onClick={() => void installPack(hit.id)}
                    >
                      {install.running === hit.id ? <Loader2 size={13} className="spin" /> : <Download size={13} />}
                      {install.running === hit.id ? 'Installing...' : 'Install Pack'}
                    </button>
                  </div>
                </article>
              ))}
            </div>
          )}
        </>
      )}
    </div>
  );
}
