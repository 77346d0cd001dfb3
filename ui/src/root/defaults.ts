import type { LauncherSettings } from '../types';

// The native defaults of the settings, held until the start-up snapshot answers. The Microsoft
// application id is the same built-in value the native side uses (the build's VORN_MS_CLIENT_ID).
export const DEFAULT_MS_CLIENT_ID: string = import.meta.env.VITE_VORN_MS_CLIENT_ID || '';

export const DEFAULT_SETTINGS: LauncherSettings = {
  appearance: 'dark',
  theme: 'horizon',
  accentColor: '#6355F5',
  defaultRamMb: 4096,
  defaultJvmPreset: 'velgar',
  defaultResolution: '1920x1080',
  activeAccountId: '',
  msClientId: DEFAULT_MS_CLIENT_ID,
  msTenant: 'consumers',
  curseforgeApiKey: '',
  autoDeleteOldVersions: true,
  autoInstallUpdates: false,
  backupConfigsOnLaunch: true,
  updateManifestUrl: '',
};

export const INITIAL_APP_VERSION = '1.0.0';
export const CONSOLE_CAP = 351;
export const MAX_TOASTS = 4;
export const TOAST_LIFETIME_MS = 4400;
export const IMPORT_PROGRESS_CLEAR_MS = 2400;
