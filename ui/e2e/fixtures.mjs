// Data of the mock native side used by the browser tests.
export const settings = (patch = {}) => ({
  appearance: 'dark',
  theme: 'horizon',
  accentColor: '#6355F5',
  defaultRamMb: 4096,
  defaultJvmPreset: 'velgar',
  defaultResolution: '1920x1080',
  activeAccountId: 'offline-a1b2c3d4',
  msClientId: '4b1d7f3e-9c2a-4e6b-8f05-7a3d9e21c6b8',
  msTenant: 'consumers',
  curseforgeApiKey: '',
  autoDeleteOldVersions: true,
  autoInstallUpdates: false,
  backupConfigsOnLaunch: true,
  updateManifestUrl: '',
  ...patch,
});

export const instance = (id, name, patch = {}) => ({
  id,
  name,
  folderName: name,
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
});

export const accounts = [
  { id: 'offline-a1b2c3d4', username: 'Player', uuid: 'u1', type: 'offline', tokenStatus: 'offline', skinUrl: '', capeUrl: '', capes: [] },
  { id: 'ms-0123456789', username: 'Aurelia_Sky', uuid: 'u2', type: 'microsoft', tokenStatus: 'valid', skinUrl: '', capeUrl: '', capes: [] },
];

export const instances = [
  instance('vorn-default', 'Vorn Default', { prepared: true }),
  instance('inst-fa11b4c3d2', 'Fabulously Optimized', { icon: 'modrinth', source: 'modrinth', mcVersion: '1.21.4' }),
  instance('inst-cf00112233', 'All the Mods 10 \u2014 To the Sky and Beyond', { icon: 'curseforge', source: 'curseforge', prepared: true, mcVersion: '1.21.1' }),
  instance('inst-77aa88bb99', 'Snapshot Playground', { mcVersion: '26.1-snapshot-3' }),
];

export const bootstrap = (patch = {}) => ({
  accounts,
  instances,
  settings: settings(),
  servers: [],
  running: [{ instanceId: 'inst-cf00112233', instanceName: 'All the Mods 10', mcVersion: '1.21.1', pid: 4242, startedAt: '2026-01-01T10:00:00+00:00' }],
  dataDir: '/home/player/.local/share/Vorn',
  appVersion: '1.1.0',
  ...patch,
});

export const upToDate = {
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
};

/** Answers for a healthy start-up: value, or error for a rejection. */
export const healthy = (patch = {}) => ({
  get_bootstrap: { value: bootstrap(patch) },
  get_minecraft_versions: { value: [{ id: '1.21.11', type: 'release', url: '', releaseTime: '' }] },
  check_updates: { value: upToDate },
  set_active_account: { value: null },
  save_launcher_settings: { value: null },
});

// The fake services' route for the version manifest: a snapshot and two releases, then `more` entries.
export const versionManifestRoute = (more = []) => ({
  method: 'GET',
  target: '/mc/game/version_manifest_v2.json',
  answers: [
    {
      json: {
        latest: { release: '1.21.11', snapshot: '26.1-snapshot-3' },
        versions: [
          { id: '26.1-snapshot-3', type: 'snapshot', url: '{{url}}/v/s.json', releaseTime: '2026-01-20T10:00:00+00:00' },
          { id: '1.21.11', type: 'release', url: '{{url}}/v/a.json', releaseTime: '2025-12-09T12:00:00+00:00' },
          { id: '1.21.10', type: 'release', url: '{{url}}/v/b.json', releaseTime: '2025-10-07T09:00:00+00:00' },
          ...more,
        ],
      },
    },
  ],
});
