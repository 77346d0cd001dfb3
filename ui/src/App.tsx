import { useEffect, useMemo } from 'react';
import type { CommandClient } from './api/client';
import { BackgroundScene } from './frame/BackgroundScene';
import { Sidebar } from './frame/Sidebar';
import { TitleBar } from './frame/TitleBar';
import { ToastStack } from './frame/ToastStack';
import { TopBar } from './frame/TopBar';
import { applyAppearance, prefersLightScheme, resolveAppearance } from './root/appearance';
import { useRoot } from './root/useRoot';
import { ModpacksScreen } from './screens/modpacks/ModpacksScreen';
import { HomeScreen } from './screens/home/HomeScreen';
import { InstanceSettingsDialog } from './screens/instance/InstanceSettingsDialog';
import { NewInstanceDialog } from './screens/instance/NewInstanceDialog';
import { ModsScreen } from './screens/mods/ModsScreen';
import { PatchNotesScreen } from './screens/patchnotes/PatchNotesScreen';
import { ServersScreen } from './screens/servers/ServersScreen';
import { SettingsScreen } from './screens/settings/SettingsScreen';
import { SignInDialog } from './screens/signin/SignInDialog';
import { UpdateDialog } from './screens/update/UpdateDialog';
import { VersionsScreen } from './screens/versions/VersionsScreen';
import { WardrobeScreen } from './screens/wardrobe/WardrobeScreen';

export function App({ client }: { client: CommandClient }) {
  const { state, derived, handlers: h } = useRoot(client);
  const { settings } = state;

  // "system" is resolved when the setting changes, not when the system's mode changes.
  const appearance = useMemo(() => resolveAppearance(settings.appearance, prefersLightScheme), [settings.appearance]);
  useEffect(() => applyAppearance(document.documentElement, appearance, settings.accentColor), [appearance, settings.accentColor]);

  const selected = derived.selectedInstance;
  const editing = state.instances.find((i) => i.id === state.editingInstanceId) ?? null;
  // An instance that runs, or whose launch is on its way, cannot be played again.
  const isBusy = derived.isLaunchBlocked;

  return (
    <div className="app" onClick={h.closeMenus}>
      <BackgroundScene theme={settings.theme} appearance={appearance} accent={settings.accentColor} />
      <TitleBar
        onMinimize={h.minimize}
        onToggleMaximize={h.toggleMaximize}
        onClose={h.close}
        onStartDragging={h.startDragging}
      />
      <div className="workspace">
        <Sidebar
          instances={state.instances}
          selectedId={selected?.id ?? null}
          homeActive={state.view === 'home'}
          runningIds={state.runningIds}
          appVersion={state.appVersion}
          menuInstanceId={state.contextMenuInstanceId}
          isLaunchBlocked={derived.isLaunchBlocked}
          onCreate={h.openNewInstance}
          onSelect={(id) => h.selectInstance(id, true)}
          onToggleMenu={h.toggleContextMenu}
          menu={{
            play: h.menuPlay,
            settings: h.menuSettings,
            openFolder: h.menuOpenFolder,
            duplicate: h.menuDuplicate,
            exportPack: h.menuExport,
            remove: h.menuDelete,
          }}
        />
        <main className="main-column">
          <TopBar
            view={state.view}
            accounts={state.accounts}
            active={derived.activeAccount}
            menuOpen={state.accountMenuOpen}
            onNavigate={h.navigate}
            onToggleMenu={h.toggleAccountMenu}
            onChooseAccount={h.chooseAccount}
            onSignIn={h.onOpenMsLogin}
            onManageAccounts={() => {
              h.closeMenus();
              h.navigate('settings');
            }}
          />
          <section className="content-area" data-testid="content" data-view={state.view} aria-label="Content">
            {/* Home, Mods and Servers need a selected instance. */}
            {state.view === 'home' && selected && (
              <HomeScreen
                client={client}
                instance={selected}
                isRunning={state.runningIds.has(selected.id)}
                launchBlocked={derived.isLaunchBlocked(selected.id)}
                progress={state.launchProgress[selected.id] ?? null}
                logs={state.consoleLines[selected.id] ?? []}
                servers={state.servers}
                onPlay={h.onPlay}
                onStop={h.onStop}
                onToggleVornVisuals={h.onToggleVornVisuals}
                onCreateVisualsInstance={h.onCreateVisualsInstance}
                onOpenSettings={h.onOpenSettings}
                onNavigate={h.navigate}
                onClearLogs={h.onClearLogs}
                notify={h.notify}
              />
            )}
            {state.view === 'modpacks' && (
              <ModpacksScreen
                client={client}
                instances={state.instances}
                importProgress={state.importProgress}
                isBusy={isBusy}
                onSelectInstance={h.selectInstance}
                onLaunchInstance={h.onLaunchInstance}
                onImported={h.onImported}
                notify={h.notify}
              />
            )}
            {state.view === 'mods' && selected && <ModsScreen client={client} activeInstance={selected} notify={h.notify} />}
            {state.view === 'servers' && selected && (
              <ServersScreen
                client={client}
                servers={state.servers}
                activeInstance={selected}
                busy={isBusy(selected.id)}
                onJoinServer={h.onJoinServer}
                onServersChanged={h.onServersChanged}
                notify={h.notify}
              />
            )}
            {state.view === 'wardrobe' && (
              <WardrobeScreen
                client={client}
                activeAccount={derived.activeAccount}
                onOpenMsLogin={h.onOpenMsLogin}
                onAccountUpdated={h.onAccountUpdated}
                notify={h.notify}
              />
            )}
            {state.view === 'versions' && <VersionsScreen versions={state.versions} onQuickCreate={h.onQuickCreate} />}
            {state.view === 'patch-notes' && <PatchNotesScreen />}
            {state.view === 'settings' && (
              <SettingsScreen
                client={client}
                accounts={state.accounts}
                activeAccount={derived.activeAccount}
                settings={settings}
                dataDir={state.dataDir}
                appVersion={state.appVersion}
                updateCheck={state.updateCheck}
                checkingUpdates={state.checkingUpdates}
                onCheckUpdates={h.onCheckUpdates}
                onOpenUpdateModal={h.onOpenUpdateModal}
                onUpdateSettings={h.onUpdateSettings}
                onAccountsChanged={h.onAccountsChanged}
                onOpenMsLogin={h.onOpenMsLogin}
                notify={h.notify}
              />
            )}
          </section>
        </main>
      </div>
      {state.updateDialogOpen && state.updateCheck?.updateAvailable && (
        <UpdateDialog
          updateCheck={state.updateCheck}
          installing={state.installingUpdate}
          progress={state.updateProgress}
          error={state.updateError}
          installFailed={state.updateInstallFailed}
          relaunching={state.updateRelaunching}
          onInstall={h.onInstall}
          onRetryCheck={h.onRetryCheck}
          onDismissOptional={h.onDismissOptional}
        />
      )}
      <NewInstanceDialog
        open={state.newInstanceOpen}
        client={client}
        versions={state.versions}
        notify={h.notify}
        onClose={h.closeNewInstance}
        onCreated={h.onCreated}
        onQuickImportArchive={h.onQuickImportArchive}
        onQuickImportFolder={h.onQuickImportFolder}
      />
      {editing && (
        <InstanceSettingsDialog
          key={editing.id}
          instance={editing}
          client={client}
          versions={state.versions}
          notify={h.notify}
          onClose={h.closeInstanceSettings}
          onSaved={h.onSaved}
        />
      )}
      {state.msLoginOpen && (
        <SignInDialog client={client} onClose={h.closeMsLogin} onSuccess={h.onSignedIn} notify={h.notify} />
      )}
      <ToastStack toasts={state.toasts} />
    </div>
  );
}
