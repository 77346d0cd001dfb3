import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { CommandClient } from '../api/client';
import { errorText } from '../bridge';
import type {
  AccountView,
  GameLogPayload,
  ImportProgressPayload,
  ImportResult,
  Instance,
  LaunchProgressPayload,
  LauncherSettings,
  ServerEntry,
  ToastKind,
  UpdateProgressPayload,
  ViewId,
} from '../types';
import { IMPORT_PROGRESS_CLEAR_MS, TOAST_LIFETIME_MS } from './defaults';
import { SettingsSaver } from './settingsSaver';
import {
  activeAccount,
  addToast,
  appendInstance,
  applyBootstrap,
  applyGameExited,
  applyGameLog,
  applyInstancesAfterDelete,
  applyLaunchProgress,
  applySignedIn,
  clearConsole,
  initialState,
  isLaunchBlocked,
  markLaunching,
  patchInstance,
  removeToast,
  replaceAccount,
  replaceInstance,
  selectedInstance,
  setActiveAccountLocally,
  type RootState,
  type Transition,
} from './state';

export const VISUALS_PROFILE_INPUT = {
  name: 'Vorn Visuals 1.21.11',
  mcVersion: '1.21.11',
  loader: 'fabric',
  loaderVersion: '0.20.1',
  icon: 'vorn',
  summary: 'Fair-play Vorn Visuals on Fabric 1.21.11 \u2014 add any mods freely.',
  vornVisuals: true,
};

/** The root of the page: its data, the event listeners, the start-up sequence and every handler. */
export function useRoot(client: CommandClient) {
  const [state, setState] = useState<RootState>(initialState);
  const apply = useCallback((t: Transition) => setState(t), []);

  // Handlers read the newest state through this ref, so they can stay stable between renders.
  const stateRef = useRef(state);
  stateRef.current = state;
  // Launches on their way, known at once (two clicks can come before the next render).
  const launching = useRef(new Set<string>());

  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const later = useCallback((ms: number, fn: () => void) => {
    const id = setTimeout(() => {
      timers.current.delete(id);
      fn();
    }, ms);
    timers.current.add(id);
  }, []);
  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const id of pending) clearTimeout(id);
      pending.clear();
    };
  }, []);

  const set = useCallback((patch: Partial<RootState>) => setState((s) => ({ ...s, ...patch })), []);

  const notify = useCallback(
    (message: string, kind: ToastKind = 'info') => {
      const id = Date.now() + Math.random();
      apply(addToast({ id, message, kind }));
      later(TOAST_LIFETIME_MS, () => apply(removeToast(id)));
    },
    [apply, later],
  );
  const fail = useCallback((reason: unknown) => notify(errorText(reason), 'error'), [notify]);

  const saver = useMemo(() => new SettingsSaver((s) => client.saveSettings(s), fail), [client, fail]);

  // Update check (URL or none, silent or not).
  const checkUpdates = useCallback(
    async (url: string | null, silent: boolean) => {
      set({ checkingUpdates: true, updateError: null });
      try {
        const result = await client.checkUpdates(url);
        set({ updateCheck: result });
        if (result.updateAvailable) {
          set({ updateDialogOpen: true });
        } else if (!silent) {
          if (!result.reachable && result.error) notify(result.error, 'error');
          else notify('Vorn Launcher & Vorn Visuals are up to date!', 'success');
        }
      } catch (reason) {
        if (!silent) fail(reason);
      } finally {
        set({ checkingUpdates: false });
      }
    },
    [client, set, notify, fail],
  );

  // Events and start-up, at the same moment.
  useEffect(() => {
    let alive = true;
    const unlisteners: Array<() => void> = [];
    const on = <T>(event: string, handler: (payload: T) => void) => {
      client
        .listen(event, (payload) => {
          if (alive) handler(payload as T);
        })
        .then(
          (off) => (alive ? unlisteners.push(off) : off()),
          () => undefined,
        );
    };
    on<LaunchProgressPayload>('launch-progress', (p) => apply(applyLaunchProgress(p)));
    on<GameLogPayload>('game-log', (p) => apply(applyGameLog(p)));
    on<{ instanceId: string }>('game-exited', (p) => apply(applyGameExited(p.instanceId)));
    on<ImportProgressPayload>('import-progress', (p) => {
      set({ importProgress: p });
      if (p.progress >= 100) later(IMPORT_PROGRESS_CLEAR_MS, () => set({ importProgress: null }));
    });
    on<UpdateProgressPayload>('update-progress', (p) => set({ updateProgress: p }));

    (async () => {
      try {
        const data = await client.getBootstrap();
        if (alive) apply(applyBootstrap(data));
      } catch (reason) {
        if (alive) notify(`Bootstrap failed: ${errorText(reason)}`, 'error');
      }
      if (!alive) return;
      client.getMinecraftVersions().then(
        (versions) => alive && set({ versions }),
        () => undefined,
      );
      void checkUpdates(null, true);
    })();

    return () => {
      alive = false;
      for (const off of unlisteners.splice(0)) off();
    };
  }, [client, apply, set, later, notify, checkUpdates]);

  const handlers = useMemo(() => {
    const current = () => stateRef.current;
    const selected = () => selectedInstance(current());

    const launch = async (instanceId: string, server: string | null = null, visuals: boolean | null = null) => {
      // A running game keeps its console and progress; a launch on its way is not sent twice.
      if (launching.current.has(instanceId) || isLaunchBlocked(current(), instanceId)) return;
      launching.current.add(instanceId);
      apply(markLaunching(instanceId, true));
      apply(clearConsole(instanceId));
      try {
        await client.launchInstance(instanceId, server, visuals);
        apply(
          patchInstance(instanceId, {
            prepared: true,
            lastPlayed: new Date().toISOString(),
            ...(visuals === null ? {} : { vornVisuals: visuals }),
          }),
        );
      } catch (reason) {
        const message = errorText(reason);
        setState((s) => ({
          ...s,
          launchProgress: {
            ...s.launchProgress,
            [instanceId]: { instanceId, step: 'error', progress: 0, detail: 'Launch failed', subDetail: message },
          },
        }));
        notify(message, 'error');
      } finally {
        launching.current.delete(instanceId);
        apply(markLaunching(instanceId, false));
      }
    };

    const stop = async (instanceId: string) => {
      try {
        await client.stopInstance(instanceId);
        apply(applyGameExited(instanceId));
        notify('Game process stopped.', 'info');
      } catch (reason) {
        fail(reason);
      }
    };

    const createAndSelect = async (input: Parameters<CommandClient['createInstance']>[0], toast: string, home: boolean) => {
      try {
        const instance = await client.createInstance(input);
        apply(appendInstance(instance, true));
        if (home) set({ view: 'home' });
        notify(toast, 'success');
      } catch (reason) {
        fail(reason);
      }
    };

    const quickImport = async (pick: () => Promise<string | null>, run: (path: string) => Promise<ImportResult>) => {
      set({ newInstanceOpen: false });
      let path: string | null;
      try {
        path = await pick();
      } catch (reason) {
        fail(reason);
        return;
      }
      if (!path) return;
      set({ view: 'modpacks' });
      try {
        const result = await run(path);
        apply(appendInstance(result.instance, true));
        notify(`Imported "${result.instance.name}"!`, 'success');
      } catch (reason) {
        fail(reason);
      }
    };

    const install = async () => {
      // Once the launcher is being replaced, a second run would stage it again under the running script.
      if (current().updateRelaunching) return;
      const url = current().settings.updateManifestUrl || null;
      set({ installingUpdate: true, updateError: null, updateProgress: null });
      try {
        const result = await client.installUpdates(url);
        if (result.launcherRelaunching) {
          set({ updateRelaunching: true });
          notify(result.message, 'info');
          return;
        }
        const synced = result.syncedInstances.length
          ? ` Synced ${result.syncedInstances.join(', ')}.`
          : '';
        notify(result.message + synced, 'success');
        set({ updateDialogOpen: false });
        try {
          set({ updateCheck: await client.checkUpdates(url) });
        } catch (reason) {
          set({ updateError: errorText(reason) });
        }
      } catch (reason) {
        // A failed installation may be put off even when mandatory, so a broken feed cannot lock the player out.
        set({ updateError: errorText(reason), updateInstallFailed: true });
      } finally {
        set({ installingUpdate: false });
      }
    };

    return {
      notify,
      navigate: (view: ViewId) => set({ view }),
      selectInstance: (id: string, goHome = true) => set(goHome ? { selectedInstanceId: id, view: 'home' } : { selectedInstanceId: id }),

      // Home
      onPlay: (server?: string | null, visuals?: boolean | null) => {
        const inst = selected();
        if (inst) void launch(inst.id, server ?? null, visuals ?? null);
      },
      onStop: () => {
        const inst = selected();
        if (inst) void stop(inst.id);
      },
      onToggleVornVisuals: async (enabled: boolean) => {
        const inst = selected();
        if (!inst) return;
        try {
          apply(replaceInstance(await client.setInstanceVornVisuals(inst.id, enabled)));
          notify(
            enabled
              ? 'Vorn Visuals enabled (+ Fabric API synced)! Press Right Shift in-game.'
              : 'Vorn Visuals disabled for this instance.',
            'success',
          );
        } catch (reason) {
          fail(reason);
        }
      },
      onCreateVisualsInstance: () =>
        createAndSelect(VISUALS_PROFILE_INPUT, 'Created Vorn Visuals 1.21.11 instance!', false),
      onOpenSettings: () => {
        const inst = selected();
        if (inst) set({ editingInstanceId: inst.id });
      },
      onClearLogs: () => {
        const inst = selected();
        if (inst) apply(clearConsole(inst.id));
      },

      // Modpacks
      onLaunchInstance: (id: string) => void launch(id),
      onImported: (result: ImportResult) => apply(appendInstance(result.instance, true)),

      // Servers
      onJoinServer: (address: string) => {
        set({ view: 'home' });
        const inst = selected();
        if (inst) void launch(inst.id, address, null);
      },
      onServersChanged: (servers: ServerEntry[]) => set({ servers }),

      // Wardrobe, sign-in
      onOpenMsLogin: () => set({ msLoginOpen: true, accountMenuOpen: false }),
      onAccountUpdated: (account: AccountView) => apply(replaceAccount(account)),
      onSignedIn: (account: AccountView) => apply(applySignedIn(account)),

      // Versions
      onQuickCreate: (id: string) =>
        createAndSelect(
          { name: `Minecraft ${id}`, mcVersion: id, loader: 'fabric', loaderVersion: '', icon: 'vorn' },
          `Created instance for ${id}!`,
          true,
        ),

      // Settings
      onCheckUpdates: (url?: string | null) => checkUpdates(url || null, false),
      onOpenUpdateModal: () => set({ updateDialogOpen: true }),
      onUpdateSettings: (settings: LauncherSettings) => {
        set({ settings });
        saver.submit(settings);
      },
      onAccountsChanged: (accounts: AccountView[], activeId?: string | null) =>
        setState((s) => ({
          ...s,
          accounts,
          settings: activeId ? { ...s.settings, activeAccountId: activeId } : s.settings,
        })),

      // Instance dialogs
      openNewInstance: () => set({ newInstanceOpen: true }),
      closeNewInstance: () => set({ newInstanceOpen: false }),
      onCreated: (instance: Instance) => {
        apply(appendInstance(instance, true));
        set({ view: 'home' });
      },
      onQuickImportArchive: () => quickImport(client.pickModpackFile, client.importModpackArchive),
      onQuickImportFolder: () => quickImport(client.pickInstanceFolder, client.importInstanceFolder),
      onSaved: (instance: Instance) => apply(replaceInstance(instance)),
      closeInstanceSettings: () => set({ editingInstanceId: null }),

      // Update dialog
      onInstall: install,
      onRetryCheck: () => checkUpdates(current().settings.updateManifestUrl || null, false),
      onDismissOptional: () => set({ updateDialogOpen: false }),
      closeMsLogin: () => set({ msLoginOpen: false }),

      // Menus. The account menu and one instance menu may be open together: a click on the pill or on a
      // card's menu button toggles its own menu and leaves the other as it is.
      toggleAccountMenu: () => setState((s) => ({ ...s, accountMenuOpen: !s.accountMenuOpen })),
      toggleContextMenu: (id: string) =>
        setState((s) => ({ ...s, contextMenuInstanceId: s.contextMenuInstanceId === id ? null : id })),
      closeMenus: () =>
        setState((s) =>
          s.accountMenuOpen || s.contextMenuInstanceId !== null
            ? { ...s, accountMenuOpen: false, contextMenuInstanceId: null }
            : s,
        ),
      chooseAccount: async (accountId: string) => {
        try {
          await client.setActiveAccount(accountId);
          apply(setActiveAccountLocally(accountId));
          set({ accountMenuOpen: false });
        } catch (reason) {
          fail(reason);
        }
      },

      // Instance context menu
      menuPlay: (instance: Instance) => {
        set({ contextMenuInstanceId: null, selectedInstanceId: instance.id, view: 'home' });
        void launch(instance.id);
      },
      menuSettings: (instance: Instance) => set({ contextMenuInstanceId: null, editingInstanceId: instance.id }),
      menuOpenFolder: (instance: Instance) => {
        set({ contextMenuInstanceId: null });
        client.openInstanceFolder(instance.id, null).catch(() => undefined);
      },
      menuDuplicate: async (instance: Instance) => {
        set({ contextMenuInstanceId: null });
        try {
          apply(appendInstance(await client.duplicateInstance(instance.id), false));
          notify(`Duplicated "${instance.name}"`, 'success');
        } catch (reason) {
          fail(reason);
        }
      },
      menuExport: async (instance: Instance) => {
        set({ contextMenuInstanceId: null });
        try {
          const path = await client.pickExportPath(instance.folderName);
          if (!path) return;
          const count = await client.exportMrpack(instance.id, path);
          notify(`Exported ${instance.name}.mrpack (${count} files)`, 'success');
        } catch (reason) {
          fail(reason);
        }
      },
      menuDelete: async (instance: Instance) => {
        set({ contextMenuInstanceId: null });
        try {
          apply(applyInstancesAfterDelete(instance.id, await client.deleteInstance(instance.id, true)));
          notify(`Deleted "${instance.name}"`, 'info');
        } catch (reason) {
          fail(reason);
          // A delete can fail after the record is gone (files left behind): show the list as it now is.
          client.getBootstrap().then(
            (data) => apply(applyInstancesAfterDelete(instance.id, data.instances)),
            () => undefined,
          );
        }
      },

      // Window
      minimize: () => void client.minimizeWindow().catch(() => undefined),
      toggleMaximize: () => void client.toggleMaximizeWindow().catch(() => undefined),
      close: () => void client.closeWindow().catch(() => undefined),
      startDragging: () => void client.startDragging().catch(() => undefined),
    };
  }, [client, apply, set, notify, fail, saver, checkUpdates]);

  const derived = useMemo(
    () => ({
      selectedInstance: selectedInstance(state),
      activeAccount: activeAccount(state),
      /** Whether Play (and every other launch) is closed for the instance. */
      isLaunchBlocked: (id: string) => isLaunchBlocked(state, id),
    }),
    [state],
  );

  return { state, derived, handlers };
}

export type RootHandlers = ReturnType<typeof useRoot>['handlers'];
