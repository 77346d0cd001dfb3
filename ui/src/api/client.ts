import type { Transport } from '../bridge';
import type {
  AccountView,
  BootstrapData,
  ContentInstallResult,
  CrashAnalysis,
  CreateInstanceInput,
  DeviceCodeInfo,
  GameVersionEntry,
  ImportResult,
  Instance,
  InstanceFile,
  JavaRuntimeInfo,
  LauncherSettings,
  LoginPollResult,
  ModrinthSearchQuery,
  ModrinthSearchResult,
  ServerEntry,
  UpdateCheckResult,
  UpdateInstallResult,
  WorldInfo,
} from '../types';

// One wrapper per application command. Each sends the command's name with its named arguments
// (an optional argument left out goes as null) and returns the command's promise unchanged: the
// value on success, the error text as the rejection.
export function createClient(t: Transport) {
  const call = <T>(command: string, args: Record<string, unknown> = {}) => t.invoke(command, args) as Promise<T>;
  const opt = <T>(value: T | null | undefined) => (value === undefined ? null : value);

  return {
    getBootstrap: () => call<BootstrapData>('get_bootstrap'),
    saveSettings: (newSettings: LauncherSettings) => call<LauncherSettings>('save_launcher_settings', { newSettings }),
    createOffline: (username: string) => call<AccountView>('create_offline', { username }),
    renameOffline: (accountId: string, newName: string) =>
      call<AccountView>('rename_offline_account', { accountId, newName }),
    setActiveAccount: (accountId: string) => call<null>('set_active_account', { accountId }),
    removeAccount: (accountId: string) => call<AccountView[]>('remove_account', { accountId }),
    beginMsLogin: () => call<DeviceCodeInfo>('begin_ms_login'),
    pollMsLogin: (flowId: string) => call<LoginPollResult>('poll_ms_login', { flowId }),
    getAccountTexture: (accountId: string, kind: string) => call<string>('get_account_texture', { accountId, kind }),
    equipCape: (accountId: string, capeId: string) => call<AccountView>('equip_cape', { accountId, capeId }),
    createInstance: (input: CreateInstanceInput) => call<Instance>('create_instance', { input }),
    setInstanceVornVisuals: (instanceId: string, enabled: boolean) =>
      call<Instance>('set_instance_vorn_visuals', { instanceId, enabled }),
    updateInstance: (updated: Instance) => call<Instance>('update_instance', { updated }),
    deleteInstance: (instanceId: string, deleteFiles: boolean) =>
      call<Instance[]>('delete_instance', { instanceId, deleteFiles }),
    duplicateInstance: (instanceId: string) => call<Instance>('duplicate_instance', { instanceId }),
    openInstanceFolder: (instanceId: string, subFolder?: string | null) =>
      call<null>('open_instance_folder', { instanceId, subFolder: opt(subFolder) }),
    openDataFolder: () => call<null>('open_data_folder'),
    launchInstance: (instanceId: string, quickPlayServer?: string | null, withVornVisuals?: boolean | null) =>
      call<number>('launch_instance', {
        instanceId,
        quickPlayServer: opt(quickPlayServer),
        withVornVisuals: opt(withVornVisuals),
      }),
    stopInstance: (instanceId: string) => call<boolean>('stop_instance', { instanceId }),
    getMinecraftVersions: () => call<GameVersionEntry[]>('get_minecraft_versions'),
    getLoaderVersions: (loader: string, mcVersion: string) => call<string[]>('get_loader_versions', { loader, mcVersion }),
    listJavaRuntimes: () => call<JavaRuntimeInfo[]>('list_java_runtimes'),
    installJavaRuntime: (major: number) => call<JavaRuntimeInfo>('install_java_runtime', { major }),
    getInstanceFiles: (instanceId: string, kind: string) => call<InstanceFile[]>('get_instance_files', { instanceId, kind }),
    toggleModFile: (instanceId: string, kind: string, fileName: string, enable: boolean) =>
      call<string>('toggle_mod_file', { instanceId, kind, fileName, enable }),
    removeModFile: (instanceId: string, kind: string, fileName: string) =>
      call<null>('remove_mod_file', { instanceId, kind, fileName }),
    copyLocalMods: (instanceId: string, kind: string, sourcePaths: string[]) =>
      call<number>('copy_local_mods', { instanceId, kind, sourcePaths }),
    getInstanceWorlds: (instanceId: string) => call<WorldInfo[]>('get_instance_worlds', { instanceId }),
    getCrashAnalysis: (instanceId: string) => call<CrashAnalysis>('get_crash_analysis', { instanceId }),
    // The caller's query object is sent unchanged as the arguments.
    modrinthSearch: (query: ModrinthSearchQuery) =>
      call<ModrinthSearchResult>('modrinth_search', query as unknown as Record<string, unknown>),
    modrinthInstallContent: (projectId: string, instanceId: string) =>
      call<ContentInstallResult>('modrinth_install_content', { projectId, instanceId }),
    modrinthInstallPack: (projectId: string) => call<ImportResult>('modrinth_install_pack', { projectId }),
    importModpackArchive: (filePath: string) => call<ImportResult>('import_modpack_archive', { filePath }),
    importInstanceFolder: (folderPath: string) => call<ImportResult>('import_instance_folder', { folderPath }),
    exportMrpack: (instanceId: string, outputPath: string) => call<number>('export_mrpack', { instanceId, outputPath }),
    addServer: (name: string, address: string, description: string) =>
      call<ServerEntry[]>('add_server', { name, address, description }),
    removeServer: (serverId: string) => call<ServerEntry[]>('remove_server', { serverId }),
    checkUpdates: (overrideUrl?: string | null) => call<UpdateCheckResult>('check_updates', { overrideUrl: opt(overrideUrl) }),
    installUpdates: (overrideUrl?: string | null) =>
      call<UpdateInstallResult>('install_updates', { overrideUrl: opt(overrideUrl) }),

    // File pickers over the shell's native dialogs.
    pickModpackFile: async (): Promise<string | null> => {
      const answer = await t.shell('dialog.open', {
        multiple: false,
        directory: false,
        title: 'Select Modrinth (.mrpack) or CurseForge (.zip) Modpack',
        filters: [{ name: 'Modpack Archives', extensions: ['mrpack', 'zip'] }],
      });
      return typeof answer === 'string' ? answer : null;
    },
    pickInstanceFolder: async (): Promise<string | null> => {
      const answer = await t.shell('dialog.open', {
        multiple: false,
        directory: true,
        title: 'Select CurseForge, Modrinth, or Prism Instance Folder',
      });
      return typeof answer === 'string' ? answer : null;
    },
    pickLocalContentFiles: async (kind: string): Promise<string[]> => {
      const mods = kind === 'mod';
      const answer = await t.shell('dialog.open', {
        multiple: true,
        directory: false,
        title: mods ? 'Select Mod .jar Files' : 'Select Pack .zip Files',
        filters: [mods ? { name: 'Mod JARs', extensions: ['jar'] } : { name: 'Pack ZIPs', extensions: ['zip'] }],
      });
      if (typeof answer === 'string') return [answer];
      return Array.isArray(answer) ? answer.filter((p): p is string => typeof p === 'string') : [];
    },
    pickExportPath: async (folderName: string): Promise<string | null> => {
      const answer = await t.shell('dialog.save', {
        title: 'Export Vorn Instance as .mrpack',
        defaultPath: `${folderName}.mrpack`,
        filters: [{ name: 'Modrinth Modpack', extensions: ['mrpack'] }],
      });
      return typeof answer === 'string' ? answer : null;
    },

    // Shell operations.
    openExternal: (url: string) => t.shell('opener.open_url', { url }),
    minimizeWindow: () => t.shell('window.minimize'),
    toggleMaximizeWindow: () => t.shell('window.toggle_maximize'),
    closeWindow: () => t.shell('window.close'),
    startDragging: () => t.shell('window.start_dragging'),
    listen: (event: string, handler: (payload: unknown) => void) => t.listen(event, handler),
  };
}

export type CommandClient = ReturnType<typeof createClient>;
