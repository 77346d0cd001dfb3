import type {
  AccountView,
  BootstrapData,
  GameLogPayload,
  GameVersionEntry,
  ImportProgressPayload,
  Instance,
  LaunchProgressPayload,
  LauncherSettings,
  ServerEntry,
  Toast,
  UpdateCheckResult,
  UpdateProgressPayload,
  ViewId,
} from '../types';
import { CONSOLE_CAP, DEFAULT_SETTINGS, INITIAL_APP_VERSION, MAX_TOASTS } from './defaults';

// All client-side data of the page. Every change is a pure function from one state to the next,
// so the rules (console cap, toast limit, selection) can be tested without a page.
export interface RootState {
  view: ViewId;
  accounts: AccountView[];
  instances: Instance[];
  selectedInstanceId: string;
  settings: LauncherSettings;
  servers: ServerEntry[];
  versions: GameVersionEntry[];
  dataDir: string;
  appVersion: string;
  runningIds: ReadonlySet<string>;
  /** Instances whose launch command has been sent and not yet answered. */
  launchingIds: ReadonlySet<string>;
  launchProgress: Readonly<Record<string, LaunchProgressPayload>>;
  consoleLines: Readonly<Record<string, GameLogPayload[]>>;
  importProgress: ImportProgressPayload | null;
  updateCheck: UpdateCheckResult | null;
  updateDialogOpen: boolean;
  checkingUpdates: boolean;
  installingUpdate: boolean;
  updateProgress: UpdateProgressPayload | null;
  updateError: string | null;
  /** An update installation has failed since the page loaded. */
  updateInstallFailed: boolean;
  /** The native side is replacing the launcher and will end the application. */
  updateRelaunching: boolean;
  toasts: Toast[];
  accountMenuOpen: boolean;
  contextMenuInstanceId: string | null;
  newInstanceOpen: boolean;
  editingInstanceId: string | null;
  msLoginOpen: boolean;
}

export const initialState: RootState = {
  view: 'home',
  accounts: [],
  instances: [],
  selectedInstanceId: '',
  settings: DEFAULT_SETTINGS,
  servers: [],
  versions: [],
  dataDir: '',
  appVersion: INITIAL_APP_VERSION,
  runningIds: new Set(),
  launchingIds: new Set(),
  launchProgress: {},
  consoleLines: {},
  importProgress: null,
  updateCheck: null,
  updateDialogOpen: false,
  checkingUpdates: false,
  installingUpdate: false,
  updateProgress: null,
  updateError: null,
  updateInstallFailed: false,
  updateRelaunching: false,
  toasts: [],
  accountMenuOpen: false,
  contextMenuInstanceId: null,
  newInstanceOpen: false,
  editingInstanceId: null,
  msLoginOpen: false,
};

export type Transition = (s: RootState) => RootState;

export const applyBootstrap =
  (data: BootstrapData): Transition =>
  (s) => ({
    ...s,
    accounts: data.accounts,
    instances: data.instances,
    settings: data.settings,
    servers: data.servers,
    dataDir: data.dataDir,
    appVersion: data.appVersion,
    runningIds: new Set(data.running.map((r) => r.instanceId)),
    selectedInstanceId: data.instances.length > 0 ? data.instances[0].id : s.selectedInstanceId,
  });

export const applyLaunchProgress =
  (p: LaunchProgressPayload): Transition =>
  (s) => ({
    ...s,
    launchProgress: { ...s.launchProgress, [p.instanceId]: p },
    runningIds: p.step === 'running' ? withId(s.runningIds, p.instanceId) : s.runningIds,
  });

/** Appends a console line, keeping the newest CONSOLE_CAP lines of that instance. */
export function appendCapped(lines: readonly GameLogPayload[] | undefined, line: GameLogPayload): GameLogPayload[] {
  const kept = (lines ?? []).slice(-(CONSOLE_CAP - 1));
  kept.push(line);
  return kept;
}

export const applyGameLog =
  (p: GameLogPayload): Transition =>
  (s) => ({ ...s, consoleLines: { ...s.consoleLines, [p.instanceId]: appendCapped(s.consoleLines[p.instanceId], p) } });

export const applyGameExited =
  (instanceId: string): Transition =>
  (s) => ({ ...s, runningIds: withoutId(s.runningIds, instanceId) });

export const markLaunching =
  (instanceId: string, launching: boolean): Transition =>
  (s) => ({ ...s, launchingIds: launching ? withId(s.launchingIds, instanceId) : withoutId(s.launchingIds, instanceId) });

/** One launch at a time: an instance that runs, or whose launch is on its way, cannot be launched. */
export function isLaunchBlocked(s: Pick<RootState, 'runningIds' | 'launchingIds'>, instanceId: string): boolean {
  return s.runningIds.has(instanceId) || s.launchingIds.has(instanceId);
}

export const clearConsole =
  (instanceId: string): Transition =>
  (s) => ({ ...s, consoleLines: { ...s.consoleLines, [instanceId]: [] } });

/** Adds a toast after the newest MAX_TOASTS - 1 existing ones; older ones go at once. */
export function pushToast(toasts: readonly Toast[], toast: Toast): Toast[] {
  return [...toasts.slice(-(MAX_TOASTS - 1)), toast];
}

export const addToast =
  (toast: Toast): Transition =>
  (s) => ({ ...s, toasts: pushToast(s.toasts, toast) });

export const removeToast =
  (id: number): Transition =>
  (s) => ({ ...s, toasts: s.toasts.filter((t) => t.id !== id) });

export const replaceInstance =
  (instance: Instance): Transition =>
  (s) => ({ ...s, instances: s.instances.map((i) => (i.id === instance.id ? instance : i)) });

export const appendInstance =
  (instance: Instance, select: boolean): Transition =>
  (s) => ({
    ...s,
    instances: [...s.instances, instance],
    selectedInstanceId: select ? instance.id : s.selectedInstanceId,
  });

export const patchInstance =
  (id: string, patch: Partial<Instance>): Transition =>
  (s) => ({ ...s, instances: s.instances.map((i) => (i.id === id ? { ...i, ...patch } : i)) });

/** The list after a delete; a deleted selection moves to the first instance that remains. */
export const applyInstancesAfterDelete =
  (deletedId: string, instances: Instance[]): Transition =>
  (s) => ({
    ...s,
    instances,
    selectedInstanceId:
      s.selectedInstanceId === deletedId && instances.length > 0 && !instances.some((i) => i.id === deletedId)
        ? instances[0].id
        : s.selectedInstanceId,
  });

export const setActiveAccountLocally =
  (accountId: string): Transition =>
  (s) => ({ ...s, settings: { ...s.settings, activeAccountId: accountId } });

/** A new sign-in replaces every account of the same player and becomes the active one. */
export const applySignedIn =
  (account: AccountView): Transition =>
  (s) => ({
    ...s,
    accounts: [...s.accounts.filter((a) => a.uuid !== account.uuid), account],
    settings: { ...s.settings, activeAccountId: account.id },
  });

export const replaceAccount =
  (account: AccountView): Transition =>
  (s) => ({ ...s, accounts: s.accounts.map((a) => (a.id === account.id ? account : a)) });

// Derived values.

export function selectedInstance(s: Pick<RootState, 'instances' | 'selectedInstanceId'>): Instance | null {
  return s.instances.find((i) => i.id === s.selectedInstanceId) ?? s.instances[0] ?? null;
}

export function activeAccount(s: Pick<RootState, 'accounts' | 'settings'>): AccountView | null {
  return s.accounts.find((a) => a.id === s.settings.activeAccountId) ?? s.accounts[0] ?? null;
}

function withId(set: ReadonlySet<string>, id: string): ReadonlySet<string> {
  if (set.has(id)) return set;
  const next = new Set(set);
  next.add(id);
  return next;
}

function withoutId(set: ReadonlySet<string>, id: string): ReadonlySet<string> {
  if (!set.has(id)) return set;
  const next = new Set(set);
  next.delete(id);
  return next;
}
