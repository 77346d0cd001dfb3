import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { Modal } from '../../components/Modal';
import { Select } from '../../components/Select';
import type { GameVersionEntry, Instance, ToastKind } from '../../types';
import './dialogs.css';
import { Field } from './fields';
import { BLANK_NAME, JVM_PRESETS, LOADERS, RAM_MAX, RAM_MIN, RAM_STEP, RESOLUTIONS, memoryText, plainChoices, versionChoices, withValue } from './rules';

interface Props {
  /** The instance as the root holds it; the dialog edits a copy of the whole record. */
  instance: Instance;
  client: CommandClient;
  versions: GameVersionEntry[];
  notify: (message: string, kind?: ToastKind) => void;
  onClose: () => void;
  onSaved: (instance: Instance) => void;
}

/** Instance Settings; the root mounts it afresh (keyed by the instance) for every instance it opens. */
export function InstanceSettingsDialog(p: Props) {
  const [copy, setCopy] = useState<Instance>(() => ({ ...p.instance }));
  const [saving, setSaving] = useState(false);
  const ids = { name: useId(), version: useId(), loader: useId(), jvm: useId(), resolution: useId(), ram: useId(), java: useId() };
  const edit = (patch: Partial<Instance>) => setCopy((c) => ({ ...c, ...patch }));

  const save = async () => {
    // A name of blanks would leave the instance without a visible name in the sidebar and on Home.
    const name = copy.name.trim();
    if (!name) {
      p.notify(BLANK_NAME, 'error');
      return;
    }
    setSaving(true);
    try {
      // The form's fields over the record as the root holds it now: a launch that ended while the dialog was
      // open has set the prepared mark and last-played time, which an older copy would put back.
      const { mcVersion, loader, jvmPreset, resolution, ramMb, javaPath } = copy;
      const stored = await p.client.updateInstance({ ...p.instance, name, mcVersion, loader, jvmPreset, resolution, ramMb, javaPath });
      p.onSaved(stored);
      p.onClose();
      p.notify('Instance settings saved.', 'success');
    } catch (reason) {
      p.notify(errorText(reason), 'error');
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal title="Instance Settings" onClose={p.onClose} className="instance-dialog" testId="instance-settings" escapeCloses={false}>
      <p className="dialog-lead">
        {copy.name} · Folder: {copy.folderName}
      </p>
      <form
        className="dialog-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!saving) void save();
        }}
      >
        <Field id={ids.name} label="Display Name">
          <input id={ids.name} className="glass-input" value={copy.name} onChange={(e) => edit({ name: e.target.value })} data-autofocus />
        </Field>
        <div className="dialog-row">
          <Field id={ids.version} label="Minecraft Version">
            <Select
              id={ids.version}
              value={copy.mcVersion}
              choices={withValue(plainChoices(versionChoices(p.versions, false)), copy.mcVersion)}
              onChange={(mcVersion) => edit({ mcVersion })}
            />
          </Field>
          <Field id={ids.loader} label="Loader">
            <Select id={ids.loader} value={copy.loader} choices={withValue(LOADERS, copy.loader)} onChange={(loader) => edit({ loader })} />
          </Field>
        </div>
        <div className="dialog-row">
          <Field id={ids.jvm} label="JVM Preset">
            <Select id={ids.jvm} value={copy.jvmPreset} choices={withValue(JVM_PRESETS, copy.jvmPreset)} onChange={(jvmPreset) => edit({ jvmPreset })} />
          </Field>
          <Field id={ids.resolution} label="Resolution">
            <Select
              id={ids.resolution}
              value={copy.resolution}
              choices={withValue(RESOLUTIONS, copy.resolution)}
              onChange={(resolution) => edit({ resolution })}
            />
          </Field>
        </div>
        <Field id={ids.ram} label="RAM Allocation" value={memoryText(copy.ramMb)}>
          <input
            id={ids.ram}
            type="range"
            className="dialog-range"
            min={RAM_MIN}
            max={RAM_MAX}
            step={RAM_STEP}
            value={copy.ramMb}
            onChange={(e) => edit({ ramMb: Number(e.target.value) })}
          />
        </Field>
        <Field id={ids.java} label={'Custom Java Path (optional \u2014 leave blank for auto-detect)'}>
          <input
            id={ids.java}
            className="glass-input"
            placeholder="Auto-detect matching Java 8 / 17 / 21 / 25"
            value={copy.javaPath}
            onChange={(e) => edit({ javaPath: e.target.value })}
          />
        </Field>
        <div className="modal-footer">
          <button type="button" className="btn" onClick={p.onClose}>
            Cancel
          </button>
          <button type="submit" className="btn btn-primary" disabled={saving}>
            {saving && <Loader2 size={16} className="spin" />} Save Changes
          </button>
        </div>
      </form>
    </Modal>
  );
}
