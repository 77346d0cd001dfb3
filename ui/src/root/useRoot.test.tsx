import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createClient } from '../api/client';
import { MockTransport, type MockScenario } from '../bridge/mock';
import { bootstrap, instance, updateCheck } from '../test/fixtures';
import { useRoot } from './useRoot';

// Lets pending promises and zero-delay timers run.
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

function start(commands: MockScenario['commands'] = {}) {
  const transport = new MockTransport({
    commands: {
      get_bootstrap: () => bootstrap(),
      get_minecraft_versions: () => [{ id: '1.21.11', type: 'release', url: '', releaseTime: '' }],
      check_updates: () => updateCheck(),
      ...commands,
    },
  });
  const client = createClient(transport);
  const hook = renderHook(() => useRoot(client));
  return { transport, hook, state: () => hook.result.current.state, h: () => hook.result.current.handlers };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('start-up', () => {
  it('a failing snapshot shows its toast, keeps the initial data and still fetches versions and checks silently', async () => {
    const { transport, state } = start({
      get_bootstrap: () => {
        throw 'settings.json is a folder';
      },
      check_updates: () => {
        throw 'feed down';
      },
    });
    await settle();
    expect(state().toasts.map((t) => [t.kind, t.message])).toEqual([['error', 'Bootstrap failed: settings.json is a folder']]);
    expect(state().appVersion).toBe('1.0.0');
    expect(state().instances).toEqual([]);
    expect(transport.calls.map((c) => c.command)).toEqual(['get_bootstrap', 'get_minecraft_versions', 'check_updates']);
    expect(transport.callsOf('check_updates')).toEqual([{ overrideUrl: null }]);
    expect(state().versions).toHaveLength(1);
  });

  it('fills the data and opens the update dialog when the silent check finds an update', async () => {
    const { state } = start({ check_updates: () => updateCheck({ updateAvailable: true }) });
    await settle();
    expect(state().appVersion).toBe('1.1.0');
    expect(state().selectedInstanceId).toBe('vorn-default');
    expect(state().updateDialogOpen).toBe(true);
    expect(state().toasts).toEqual([]);
  });

  it('registers the five listeners and removes them when the root goes away', async () => {
    const { transport, hook } = start();
    await settle();
    const events = ['launch-progress', 'game-log', 'game-exited', 'import-progress', 'update-progress'];
    expect(events.map((e) => transport.listenerCount(e))).toEqual([1, 1, 1, 1, 1]);
    hook.unmount();
    expect(events.map((e) => transport.listenerCount(e))).toEqual([0, 0, 0, 0, 0]);
  });
});

describe('events', () => {
  it('keep the newest 351 console lines after 400 lines of output', async () => {
    const { transport, state } = start();
    await settle();
    act(() => {
      for (let n = 0; n < 400; n++) transport.emit('game-log', { instanceId: 'vorn-default', level: 'info', line: `${n}` });
    });
    const lines = state().consoleLines['vorn-default'];
    expect(lines).toHaveLength(351);
    expect(lines[0].line).toBe('49');
  });

  it('clear the import progress 2,400 ms after a finished payload, even when another import started meanwhile', async () => {
    const { transport, state } = start();
    await settle();
    const payload = { jobId: 'j1', source: 'mrpack', stage: 'done', progress: 100, detail: '' };
    act(() => transport.emit('import-progress', payload));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    act(() => transport.emit('import-progress', { ...payload, jobId: 'j2', stage: 'download', progress: 10 }));
    await act(() => vi.advanceTimersByTimeAsync(1399));
    expect(state().importProgress?.jobId).toBe('j2');
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(state().importProgress).toBeNull();
  });

  it('keep an unfinished import progress', async () => {
    const { transport, state } = start();
    await settle();
    act(() => transport.emit('import-progress', { jobId: 'j', source: '', stage: 'x', progress: 99, detail: '' }));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(state().importProgress?.progress).toBe(99);
  });
});

describe('toasts', () => {
  it('show at most four and remove each 4,400 ms after it was added', async () => {
    const { state, h } = start();
    await settle();
    for (let n = 1; n <= 3; n++) act(() => h().notify(`t${n}`));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    act(() => h().notify('t4', 'success'));
    act(() => h().notify('t5', 'error'));
    expect(state().toasts.map((t) => t.message)).toEqual(['t2', 't3', 't4', 't5']);
    expect(state().toasts[0].kind).toBe('info');
    await act(() => vi.advanceTimersByTimeAsync(3400));
    expect(state().toasts.map((t) => t.message)).toEqual(['t4', 't5']);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(state().toasts).toEqual([]);
  });
});

describe('launch and stop', () => {
  it('a failed launch records the error step and shows the message', async () => {
    const { state, h, transport } = start({
      launch_instance: () => {
        throw 'No Java runtime found';
      },
    });
    await settle();
    act(() => transport.emit('game-log', { instanceId: 'vorn-default', level: 'info', line: 'old' }));
    act(() => h().onPlay());
    expect(state().consoleLines['vorn-default']).toEqual([]);
    await settle();
    expect(transport.callsOf('launch_instance')).toEqual([
      { instanceId: 'vorn-default', quickPlayServer: null, withVornVisuals: null },
    ]);
    expect(state().launchProgress['vorn-default']).toEqual({
      instanceId: 'vorn-default',
      step: 'error',
      progress: 0,
      detail: 'Launch failed',
      subDetail: 'No Java runtime found',
    });
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'error', message: 'No Java runtime found' });
  });

  it('a successful launch patches the record but waits for the running event', async () => {
    vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
    const { state, h } = start({ launch_instance: () => 4242 });
    await settle();
    act(() => h().onJoinServer('play.example.org'));
    await settle();
    const inst = state().instances.find((i) => i.id === 'vorn-default')!;
    expect(inst).toMatchObject({ prepared: true, vornVisuals: false, lastPlayed: '2026-03-01T10:00:00.000Z' });
    expect(state().runningIds.size).toBe(0);
  });

  it('sends one launch at a time and leaves a running game alone', async () => {
    let answer: (pid: number) => void = () => undefined;
    const { state, h, transport } = start({
      launch_instance: () => new Promise<number>((resolve) => (answer = resolve)),
    });
    await settle();
    act(() => {
      h().onPlay();
      h().onPlay();
      h().menuPlay(state().instances[0]);
      h().onJoinServer('play.example.org');
    });
    await settle();
    expect(transport.callsOf('launch_instance')).toHaveLength(1);
    expect(state().launchingIds.has('vorn-default')).toBe(true);
    act(() => answer(4242));
    await settle();
    expect(state().launchingIds.size).toBe(0);

    // Running now: Play sends nothing and the console and progress stay.
    const running = { instanceId: 'vorn-default', step: 'running', progress: 100, detail: 'Running', subDetail: '' };
    act(() => transport.emit('launch-progress', running));
    act(() => transport.emit('game-log', { instanceId: 'vorn-default', level: 'info', line: 'in game' }));
    act(() => h().onPlay());
    await settle();
    expect(transport.callsOf('launch_instance')).toHaveLength(1);
    expect(state().consoleLines['vorn-default']).toHaveLength(1);
    expect(state().launchProgress['vorn-default']).toEqual(running);

    // A failed launch opens the way again.
    act(() => transport.emit('game-exited', { instanceId: 'vorn-default', exitCode: 0 }));
    transport.setScenario({
      commands: {
        launch_instance: () => {
          throw 'No Java runtime found';
        },
      },
    });
    act(() => h().onPlay());
    await settle();
    act(() => h().onPlay());
    await settle();
    expect(transport.callsOf('launch_instance')).toHaveLength(3);
  });

  it('a stop removes the instance from the running set and says so', async () => {
    const { state, h } = start({
      get_bootstrap: () =>
        bootstrap({ running: [{ instanceId: 'vorn-default', instanceName: '', mcVersion: '', pid: 1, startedAt: '' }] }),
      stop_instance: () => true,
    });
    await settle();
    expect(state().runningIds.has('vorn-default')).toBe(true);
    act(() => h().onStop());
    await settle();
    expect(state().runningIds.has('vorn-default')).toBe(false);
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'info', message: 'Game process stopped.' });
  });
});

describe('settings', () => {
  it('an edit replaces the local copy at once; a failed save keeps it and shows the message', async () => {
    const { state, h, transport } = start({
      save_launcher_settings: () => {
        throw 'Permission denied';
      },
    });
    await settle();
    const edited = { ...state().settings, accentColor: '#ff0066' };
    act(() => h().onUpdateSettings(edited));
    expect(state().settings.accentColor).toBe('#ff0066');
    await settle();
    expect(transport.callsOf('save_launcher_settings')).toEqual([{ newSettings: edited }]);
    expect(state().settings.accentColor).toBe('#ff0066');
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'error', message: 'Permission denied' });
  });
});

describe('instance menu and account menu', () => {
  it('delete replaces the list, moves the selection and says so', async () => {
    const { state, h, transport } = start({ delete_instance: () => [instance('inst-2')] });
    await settle();
    await act(() => h().menuDelete(state().instances[0]));
    expect(transport.callsOf('delete_instance')).toEqual([{ instanceId: 'vorn-default', deleteFiles: true }]);
    expect(state().selectedInstanceId).toBe('inst-2');
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'info', message: 'Deleted "Vorn Default"' });
  });

  it('a failed delete shows its message and the list as the launcher now holds it', async () => {
    const left = 'Vorn Default was removed from the list, but its folder /x could not be fully deleted: Too many open files';
    const { state, h, transport } = start();
    await settle();
    transport.setScenario({
      commands: {
        delete_instance: () => {
          throw left;
        },
        get_bootstrap: () => bootstrap({ instances: [instance('inst-2')] }),
      },
    });
    await act(() => h().menuDelete(state().instances[0]));
    await settle();
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'error', message: left });
    expect(state().instances.map((i) => i.id)).toEqual(['inst-2']);
    expect(state().selectedInstanceId).toBe('inst-2');

    // Refused outright: the list and the selection stay.
    transport.setScenario({
      commands: {
        delete_instance: () => {
          throw 'inst-2 is being duplicated.';
        },
        get_bootstrap: () => bootstrap({ instances: [instance('inst-2')] }),
      },
    });
    await act(() => h().menuDelete(state().instances[0]));
    await settle();
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'error', message: 'inst-2 is being duplicated.' });
    expect(state().instances.map((i) => i.id)).toEqual(['inst-2']);
    expect(state().selectedInstanceId).toBe('inst-2');
  });

  it('export asks for a path and reports the file count; a cancelled dialog does nothing', async () => {
    const { state, h, transport } = start({ export_mrpack: () => 12 });
    await settle();
    await act(() => h().menuExport(state().instances[0]));
    expect(transport.callsOf('export_mrpack')).toEqual([]);
    transport.setScenario({
      commands: { export_mrpack: () => 12 },
      shell: { 'dialog.save': () => '/tmp/out.mrpack' },
    });
    await act(() => h().menuExport(state().instances[0]));
    expect(transport.shellCalls.at(-1)).toEqual({
      op: 'dialog.save',
      args: {
        title: 'Export Vorn Instance as .mrpack',
        defaultPath: 'Instance vorn-default.mrpack',
        filters: [{ name: 'Modrinth Modpack', extensions: ['mrpack'] }],
      },
    });
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'success', message: 'Exported Vorn Default.mrpack (12 files)' });
  });

  it('the account menu and one instance menu open independently; an outside click closes both', async () => {
    const { state, h } = start();
    await settle();
    const menus = () => [state().accountMenuOpen, state().contextMenuInstanceId];
    act(() => h().toggleContextMenu('vorn-default'));
    act(() => h().toggleAccountMenu());
    expect(menus()).toEqual([true, 'vorn-default']);
    act(() => h().toggleContextMenu('inst-2'));
    expect(menus()).toEqual([true, 'inst-2']);
    act(() => h().toggleAccountMenu());
    act(() => h().toggleContextMenu('inst-2'));
    expect(menus()).toEqual([false, null]);
    act(() => h().toggleAccountMenu());
    act(() => h().toggleContextMenu('vorn-default'));
    act(() => h().closeMenus());
    expect(menus()).toEqual([false, null]);
  });

  it('a rejected account switch keeps the menu open and the active account unchanged', async () => {
    const { state, h } = start({
      set_active_account: () => {
        throw 'Account not found';
      },
    });
    await settle();
    act(() => h().toggleAccountMenu());
    await act(() => h().chooseAccount('ghost'));
    expect(state().accountMenuOpen).toBe(true);
    expect(state().settings.activeAccountId).toBe('offline-1');
    expect(state().toasts.at(-1)?.message).toBe('Account not found');
  });
});

describe('updates', () => {
  it('install syncs, closes the dialog and re-checks with the configured feed', async () => {
    let checks = 0;
    const { state, h, transport } = start({
      check_updates: () => updateCheck({ updateAvailable: ++checks === 1 }),
      install_updates: () => ({
        updatedMods: ['vorn-visuals'],
        syncedInstances: ['A', 'B'],
        launcherRelaunching: false,
        message: 'Vorn Visuals updated.',
      }),
    });
    await settle();
    expect(state().updateDialogOpen).toBe(true);
    await act(() => h().onInstall());
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'success', message: 'Vorn Visuals updated. Synced A, B.' });
    expect(state().updateDialogOpen).toBe(false);
    expect(state().updateCheck?.updateAvailable).toBe(false);
    expect(state().installingUpdate).toBe(false);
    expect(transport.callsOf('install_updates')).toEqual([{ overrideUrl: null }]);
  });

  it('a failed installation is remembered and keeps the dialog open with its text', async () => {
    const { state, h } = start({
      check_updates: () => updateCheck({ updateAvailable: true, mandatory: true }),
      install_updates: () => {
        throw 'Digest mismatch';
      },
    });
    await settle();
    expect(state().updateInstallFailed).toBe(false);
    await act(() => h().onInstall());
    expect(state()).toMatchObject({ updateError: 'Digest mismatch', updateInstallFailed: true, updateDialogOpen: true, installingUpdate: false });
    // A recheck clears the text but not the memory of the failure.
    await act(() => h().onRetryCheck());
    expect(state()).toMatchObject({ updateError: null, updateInstallFailed: true });
  });

  it('after a relaunching answer a second install is not sent', async () => {
    const { state, h, transport } = start({
      check_updates: () => updateCheck({ updateAvailable: true }),
      install_updates: () => ({ updatedMods: [], syncedInstances: [], launcherRelaunching: true, message: 'Restarting...' }),
    });
    await settle();
    await act(() => h().onInstall());
    expect(state().updateRelaunching).toBe(true);
    expect(state().updateDialogOpen).toBe(true);
    await act(() => h().onInstall());
    expect(transport.callsOf('install_updates').length).toBe(1);
  });

  it('a manual check that finds nothing says so; an unreachable feed shows its error', async () => {
    const { state, h } = start();
    await settle();
    await act(() => h().onCheckUpdates(null));
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'success', message: 'Vorn Launcher & Vorn Visuals are up to date!' });
    const { state: state2, h: h2 } = start({
      check_updates: () => updateCheck({ reachable: false, error: 'HTTP 404 for feed' }),
    });
    await settle();
    await act(() => h2().onCheckUpdates('http://127.0.0.1:9/feed.json'));
    expect(state2().toasts.at(-1)).toMatchObject({ kind: 'error', message: 'HTTP 404 for feed' });
    expect(state2().checkingUpdates).toBe(false);
  });
});

describe('handlers that create or import instances', () => {
  it('the companion profile and the quick create send their inputs, select the instance and say so', async () => {
    const created = instance('inst-new', { name: 'New' });
    const { state, h, transport } = start({ create_instance: () => created });
    await settle();
    act(() => h().navigate('versions'));
    await act(() => h().onQuickCreate('1.21.4'));
    expect(transport.callsOf('create_instance').at(-1)).toEqual({
      input: { name: 'Minecraft 1.21.4', mcVersion: '1.21.4', loader: 'fabric', loaderVersion: '', icon: 'vorn' },
    });
    expect(state()).toMatchObject({ selectedInstanceId: 'inst-new', view: 'home' });
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'success', message: 'Created instance for 1.21.4!' });

    await act(() => h().onCreateVisualsInstance());
    expect(transport.callsOf('create_instance').at(-1)).toEqual({
      input: {
        name: 'Vorn Visuals 1.21.11',
        mcVersion: '1.21.11',
        loader: 'fabric',
        loaderVersion: '0.20.1',
        icon: 'vorn',
        summary: 'Fair-play Vorn Visuals on Fabric 1.21.11 \u2014 add any mods freely.',
        vornVisuals: true,
      },
    });
    expect(state().toasts.at(-1)?.message).toBe('Created Vorn Visuals 1.21.11 instance!');
  });

  it('a quick import does nothing when cancelled; with a path it goes to Modpacks and selects the import', async () => {
    const imported = instance('inst-imp', { name: 'Better MC' });
    const { state, h, transport } = start({
      import_modpack_archive: () => ({ instance: imported, filesDownloaded: 3, overridesCopied: 1, warnings: [] }),
    });
    await settle();
    act(() => h().openNewInstance());
    await act(() => h().onQuickImportArchive());
    expect(state()).toMatchObject({ newInstanceOpen: false, view: 'home' });
    expect(transport.callsOf('import_modpack_archive')).toEqual([]);

    transport.setScenario({
      commands: { import_modpack_archive: () => ({ instance: imported, filesDownloaded: 3, overridesCopied: 1, warnings: [] }) },
      shell: { 'dialog.open': () => '/home/p/Better MC.mrpack' },
    });
    await act(() => h().onQuickImportArchive());
    expect(transport.shellCalls.at(-1)?.args).toEqual({
      multiple: false,
      directory: false,
      title: 'Select Modrinth (.mrpack) or CurseForge (.zip) Modpack',
      filters: [{ name: 'Modpack Archives', extensions: ['mrpack', 'zip'] }],
    });
    expect(transport.callsOf('import_modpack_archive')).toEqual([{ filePath: '/home/p/Better MC.mrpack' }]);
    expect(state()).toMatchObject({ view: 'modpacks', selectedInstanceId: 'inst-imp' });
    expect(state().toasts.at(-1)).toMatchObject({ kind: 'success', message: 'Imported "Better MC"!' });
  });

  it('the companion switch replaces the record and names the change', async () => {
    const { state, h } = start({
      set_instance_vorn_visuals: (args) => instance('vorn-default', { name: 'Vorn Default', vornVisuals: args.enabled as boolean }),
    });
    await settle();
    await act(() => h().onToggleVornVisuals(true));
    expect(state().instances[0].vornVisuals).toBe(true);
    expect(state().toasts.at(-1)?.message).toBe('Vorn Visuals enabled (+ Fabric API synced)! Press Right Shift in-game.');
    await act(() => h().onToggleVornVisuals(false));
    expect(state().toasts.at(-1)?.message).toBe('Vorn Visuals disabled for this instance.');
  });
});
