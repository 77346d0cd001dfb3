import { DEFAULT_SETTINGS } from '../root/defaults';
import type { AccountView, BootstrapData, Instance, UpdateCheckResult } from '../types';

export function instance(id: string, patch: Partial<Instance> = {}): Instance {
  return {
    id,
    name: `Instance ${id}`,
    folderName: `Instance ${id}`,
    mcVersion: '1.21.11',
    loader: 'fabric',
    loaderVersion: '0.20.1',
    source: 'custom',
    sourceId: '',
    icon: 'vorn',
    summary: '',
    ramMb: 4096,
    jvmPreset: 'velgar',
    resolution: '1920x1080',
    javaPath: '',
    accountId: '',
    prepared: false,
    vornVisuals: false,
    playtimeMinutes: 0,
    lastPlayed: '',
    createdAt: '2026-01-01T00:00:00+00:00',
    ...patch,
  };
}

export function account(id: string, username: string, patch: Partial<AccountView> = {}): AccountView {
  return {
    id,
    username,
    uuid: `uuid-${id}`,
    type: 'offline',
    tokenStatus: 'offline',
    skinUrl: '',
    capeUrl: '',
    capes: [],
    ...patch,
  };
}

export function bootstrap(patch: Partial<BootstrapData> = {}): BootstrapData {
  return {
    accounts: [account('offline-1', 'Player')],
    instances: [instance('vorn-default', { name: 'Vorn Default', prepared: true }), instance('inst-2')],
    settings: { ...DEFAULT_SETTINGS, activeAccountId: 'offline-1' },
    servers: [],
    running: [],
    dataDir: '/home/player/.local/share/Vorn',
    appVersion: '1.1.0',
    ...patch,
  };
}

export function updateCheck(patch: Partial<UpdateCheckResult> = {}): UpdateCheckResult {
  return {
    configured: true,
    feedUrl: 'https://updates.invalid/updates/manifest.json',
    reachable: true,
    error: null,
    updateAvailable: false,
    mandatory: false,
    currentLauncherVersion: '1.1.0',
    installedMods: {},
    releaseNotes: [],
    updatedAt: '',
    items: [],
    ...patch,
  };
}
