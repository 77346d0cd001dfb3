// Records exchanged with the native side, in the JSON forms the commands answer with.

export interface Instance {
  id: string;
  name: string;
  folderName: string;
  mcVersion: string;
  loader: string;
  loaderVersion: string;
  source: string;
  sourceId: string;
  icon: string;
  summary: string;
  ramMb: number;
  jvmPreset: string;
  resolution: string;
  javaPath: string;
  accountId: string;
  prepared: boolean;
  vornVisuals: boolean;
  playtimeMinutes: number;
  lastPlayed: string;
  createdAt: string;
}

export interface CreateInstanceInput {
  name: string;
  mcVersion: string;
  loader: string;
  loaderVersion: string;
  ramMb?: number | null;
  icon?: string | null;
  summary?: string | null;
  vornVisuals?: boolean | null;
}

export interface CapeInfo {
  id: string;
  name: string;
  url: string;
  active: boolean;
}

export interface AccountView {
  id: string;
  username: string;
  uuid: string;
  type: 'offline' | 'microsoft' | string;
  tokenStatus: 'offline' | 'valid' | 'missing' | string;
  skinUrl: string;
  capeUrl: string;
  capes: CapeInfo[];
}

export interface LauncherSettings {
  appearance: string;
  theme: string;
  accentColor: string;
  defaultRamMb: number;
  defaultJvmPreset: string;
  defaultResolution: string;
  activeAccountId: string;
  msClientId: string;
  msTenant: string;
  curseforgeApiKey: string;
  autoDeleteOldVersions: boolean;
  autoInstallUpdates: boolean;
  backupConfigsOnLaunch: boolean;
  updateManifestUrl: string;
}

export interface ServerEntry {
  id: string;
  name: string;
  address: string;
  description: string;
  tags: string[];
}

export interface RunningInstance {
  instanceId: string;
  instanceName: string;
  mcVersion: string;
  pid: number;
  startedAt: string;
}

export interface BootstrapData {
  accounts: AccountView[];
  instances: Instance[];
  settings: LauncherSettings;
  servers: ServerEntry[];
  running: RunningInstance[];
  dataDir: string;
  appVersion: string;
}

export interface DeviceCodeInfo {
  flowId: string;
  userCode: string;
  verificationUri: string;
  interval: number;
}

export interface LoginPollResult {
  status: string;
  message: string | null;
  account: AccountView | null;
}

export interface InstanceFile {
  fileName: string;
  displayName: string;
  enabled: boolean;
  sizeBytes: number;
  kind: string;
}

export interface WorldInfo {
  name: string;
  folder: string;
  lastModified: string;
  sizeBytes: number;
}

export interface JavaRuntimeInfo {
  path: string;
  major: number;
  versionText: string;
  managed: boolean;
}

export interface GameVersionEntry {
  id: string;
  type: string;
  url: string;
  releaseTime: string;
}

export interface CrashAnalysis {
  hasLog: boolean;
  hasCrash: boolean;
  cause: string;
  fix: string;
  logPath: string;
  crashPath: string;
  tail: string[];
}

export interface ModrinthSearchHit {
  id: string;
  slug: string;
  title: string;
  description: string;
  iconUrl: string;
  downloads: number;
  followers: number;
  categories: string[];
  projectType: string;
  author: string;
  versions: string[];
}

export interface ModrinthSearchResult {
  hits: ModrinthSearchHit[];
  total: number;
}

export interface ModrinthSearchQuery {
  query: string;
  projectType: string;
  loader: string;
  gameVersion: string;
  category: string;
  offset: number;
}

export interface ContentInstallResult {
  installed: string[];
  warnings: string[];
}

export interface ImportResult {
  instance: Instance;
  filesDownloaded: number;
  overridesCopied: number;
  warnings: string[];
}

export interface UpdateItem {
  kind: string;
  target: string;
  displayName: string;
  currentVersion: string;
  newVersion: string;
  fileName: string;
  url: string;
  parts: string[];
  sha256: string;
  sizeBytes: number;
}

export interface UpdateCheckResult {
  configured: boolean;
  feedUrl: string;
  reachable: boolean;
  error: string | null;
  updateAvailable: boolean;
  mandatory: boolean;
  currentLauncherVersion: string;
  installedMods: Record<string, string>;
  releaseNotes: string[];
  updatedAt: string;
  items: UpdateItem[];
}

export interface UpdateInstallResult {
  updatedMods: string[];
  syncedInstances: string[];
  launcherRelaunching: boolean;
  message: string;
}

export interface LaunchProgressPayload {
  instanceId: string;
  step: string;
  progress: number;
  detail: string;
  subDetail: string;
}

export interface GameLogPayload {
  instanceId: string;
  level: string;
  line: string;
}

export interface GameExitedPayload {
  instanceId: string;
  [key: string]: unknown;
}

export interface ImportProgressPayload {
  jobId: string;
  source: string;
  stage: string;
  progress: number;
  detail: string;
}

export interface UpdateProgressPayload {
  stage: string;
  itemName: string;
  itemIndex: number;
  totalItems: number;
  downloadedBytes: number;
  totalBytes: number;
  percent: number;
  detail: string;
}

export type ViewId = 'home' | 'modpacks' | 'mods' | 'servers' | 'wardrobe' | 'versions' | 'patch-notes' | 'settings';

export type ToastKind = 'info' | 'success' | 'error';

export interface Toast {
  id: number;
  message: string;
  kind: ToastKind;
}
