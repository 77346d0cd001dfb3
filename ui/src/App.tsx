import { useEffect, useMemo } from 'react';
import type { CommandClient } from './api/client';
import { BackgroundScene } from './frame/BackgroundScene';
import { Sidebar } from './frame/Sidebar';
import { TitleBar } from './frame/TitleBar';
import { ToastStack } from './frame/ToastStack';
import { TopBar } from './frame/TopBar';
import { applyAppearance, prefersLightScheme, resolveAppearance } from './root/appearance';
import { useRoot } from './root/useRoot';

export function App({ client }: { client: CommandClient }) {
  const { state, derived, handlers: h } = useRoot(client);
  const { settings } = state;

  // "system" is resolved when the setting changes, not when the system's mode changes.
  const appearance = useMemo(() => resolveAppearance(settings.appearance, prefersLightScheme), [settings.appearance]);
  useEffect(() => applyAppearance(document.documentElement, appearance, settings.accentColor), [appearance, settings.accentColor]);

  const selected = derived.selectedInstance;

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
            {/* The screens of each view fill this area. Home, Mods and Servers need a selected instance. */}
          </section>
        </main>
      </div>
      <ToastStack toasts={state.toasts} />
    </div>
  );
}
