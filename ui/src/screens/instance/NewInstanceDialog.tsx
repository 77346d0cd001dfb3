import { FolderInput, Loader2, PackagePlus } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { keepTerms } from '../../components/Terms';
import { Modal } from '../../components/Modal';
import { Select } from '../../components/Select';
import { Switch } from '../../components/Switch';
import type { GameVersionEntry, Instance, ToastKind } from '../../types';
import { isCompanionCapable } from '../home/rules';
import './dialogs.css';
import {
  BLANK_NAME,
  LOADERS,
  RAM_MAX,
  RAM_MIN,
  RAM_STEP,
  hasLoaderVersions,
  keptVersion,
  memoryText,
  plainChoices,
  versionChoices,
  withValue,
} from './rules';
import { Field } from './fields';

interface Props {
  open: boolean;
  client: CommandClient;
  versions: GameVersionEntry[];
  notify: (message: string, kind?: ToastKind) => void;
  onClose: () => void;
  onCreated: (instance: Instance) => void;
  onQuickImportArchive: () => void;
  onQuickImportFolder: () => void;
}

const COMPANION_TITLE = 'Include Vorn Visuals (1.21.11+)';

/** New Instance. It stays mounted while closed, so every field survives closing and reopening. */
export function NewInstanceDialog(p: Props) {
  const [name, setName] = useState('');
  const [mcVersion, setMcVersion] = useState('1.21.11');
  const [loader, setLoader] = useState('fabric');
  const [loaderVersions, setLoaderVersions] = useState<string[]>([]);
  const [loaderVersion, setLoaderVersion] = useState('0.20.1');
  const [ramMb, setRamMb] = useState(4096);
  const [wantVisuals, setWantVisuals] = useState(true);
  const [creating, setCreating] = useState(false);
  const ids = { name: useId(), version: useId(), loader: useId(), loaderVersion: useId(), memory: useId() };

  // A list that no longer has the chosen version moves the choice to its first release.
  useEffect(() => setMcVersion((current) => keptVersion(current, p.versions)), [p.versions]);

  // Loader versions for the chosen loader and version, fetched while the dialog is open; only the answer to
  // the newest request counts.
  const request = useRef(0);
  useEffect(() => {
    if (!p.open) return;
    const seq = ++request.current;
    if (!hasLoaderVersions(loader)) {
      setLoaderVersions([]);
      setLoaderVersion('');
      return;
    }
    p.client.getLoaderVersions(loader, mcVersion).then(
      (list) => {
        if (seq !== request.current) return;
        setLoaderVersions(list);
        if (list.length > 0) setLoaderVersion(list[0]);
      },
      () => {
        if (seq === request.current) setLoaderVersions([]);
      },
    );
  }, [p.open, p.client, loader, mcVersion]);

  if (!p.open) return null;

  const companionAvailable = loader === 'fabric' && isCompanionCapable(mcVersion);

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed) {
      p.notify(BLANK_NAME, 'error');
      return;
    }
    setCreating(true);
    try {
      const instance = await p.client.createInstance({
        name: trimmed,
        mcVersion,
        loader,
        loaderVersion,
        ramMb,
        icon: 'vorn',
        vornVisuals: wantVisuals && companionAvailable,
      });
      p.onCreated(instance);
      setName('');
      p.onClose();
      p.notify(`Created instance "${instance.name}"`, 'success');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    } finally {
      setCreating(false);
    }
  };

  return (
    <Modal title="New Instance" onClose={p.onClose} className="instance-dialog" testId="new-instance" escapeCloses={false}>
      <p className="dialog-lead">Create a custom Minecraft profile or import from Modrinth / CurseForge.</p>
      <div className="dialog-imports">
        <button type="button" className="btn btn-modrinth" onClick={p.onQuickImportArchive}>
          <PackagePlus size={16} /> Import .mrpack / CF .zip
        </button>
        <button type="button" className="btn btn-curseforge" onClick={p.onQuickImportFolder}>
          <FolderInput size={16} /> Import Launcher Folder
        </button>
      </div>
      <form
        className="dialog-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!creating) void create();
        }}
      >
        <Field id={ids.name} label="Instance Name">
          <input
            id={ids.name}
            className="glass-input"
            placeholder="e.g. Survival Fabric 1.21"
            value={name}
            onChange={(e) => setName(e.target.value)}
            data-autofocus
          />
        </Field>
        {/* The loader version has its own column, kept while it is hidden, so nothing moves when the list arrives. */}
        <div className="dialog-row three">
          <Field id={ids.version} label="Minecraft Version">
            <Select id={ids.version} value={mcVersion} choices={withValue(plainChoices(versionChoices(p.versions, true)), mcVersion)} onChange={setMcVersion} />
          </Field>
          <Field id={ids.loader} label="Mod Loader">
            <Select id={ids.loader} value={loader} choices={LOADERS} onChange={setLoader} />
          </Field>
          {hasLoaderVersions(loader) && loaderVersions.length > 0 ? (
            <Field id={ids.loaderVersion} label="Loader Version">
              <Select
                id={ids.loaderVersion}
                value={loaderVersion}
                choices={withValue(plainChoices(loaderVersions), loaderVersion)}
                onChange={setLoaderVersion}
              />
            </Field>
          ) : (
            <div className="dialog-field" data-testid="loader-version-space" />
          )}
        </div>
        <Field id={ids.memory} label="Allocated Memory" value={memoryText(ramMb)}>
          <input
            id={ids.memory}
            type="range"
            className="dialog-range"
            min={RAM_MIN}
            max={RAM_MAX}
            step={RAM_STEP}
            value={ramMb}
            onChange={(e) => setRamMb(Number(e.target.value))}
          />
        </Field>
        <div className={`dialog-companion${companionAvailable ? '' : ' unavailable'}`}>
          <div>
            <b>{COMPANION_TITLE}</b>
            <span>
              {keepTerms(
                companionAvailable
                  ? 'Fair-play 3D visuals, HUD & R-Shift menu. Add any Fabric mods freely.'
                  : 'Requires Fabric loader on Minecraft 1.21.11 or 26.x+.',
              )}
            </span>
          </div>
          <Switch
            checked={wantVisuals && companionAvailable}
            disabled={!companionAvailable}
            label={COMPANION_TITLE}
            onChange={() => setWantVisuals((w) => !w)}
          />
        </div>
        <div className="modal-footer">
          <button type="button" className="btn" onClick={p.onClose}>
            Cancel
          </button>
          <button type="submit" className="btn btn-primary" disabled={creating}>
            {creating && <Loader2 size={16} className="spin" />} Create Instance
          </button>
        </div>
      </form>
    </Modal>
  );
}
