import { Copy, Cpu, EllipsisVertical, FolderOpen, Play, Plus, Share2, SlidersHorizontal, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { Menu, MenuButton, MenuItem, useMenu, type MenuModel } from '../components/Menu';
import { InstanceIcon } from '../components/widgets';
import type { Instance } from '../types';

interface Props {
  instances: Instance[];
  selectedId: string | null;
  homeActive: boolean;
  runningIds: ReadonlySet<string>;
  appVersion: string;
  menuInstanceId: string | null;
  /** Play is closed while the instance runs or its launch is on its way. */
  isLaunchBlocked?: (id: string) => boolean;
  onCreate: () => void;
  onSelect: (id: string) => void;
  onToggleMenu: (id: string) => void;
  menu: {
    play: (i: Instance) => void;
    settings: (i: Instance) => void;
    openFolder: (i: Instance) => void;
    duplicate: (i: Instance) => void;
    exportPack: (i: Instance) => void;
    remove: (i: Instance) => void;
  };
}

function status(instance: Instance, running: boolean): { dot: string; text: string } {
  if (running) return { dot: 'running', text: 'Running' };
  if (instance.prepared) return { dot: 'ready', text: `${instance.mcVersion} \u00b7 Ready` };
  return { dot: 'needs', text: 'Needs preparing' };
}

export function Sidebar(p: Props) {
  const menu = useMenu();
  const menuInstance = p.instances.find((i) => i.id === p.menuInstanceId) ?? null;

  return (
    <aside className="sidebar glass-panel">
      <div className="sidebar-header">
        <h2>Instances</h2>
        <button type="button" className="icon-button" title="Create or import instance" aria-label="Create or import instance" onClick={p.onCreate}>
          <Plus size={16} />
        </button>
      </div>
      <div className="instance-list">
        {p.instances.map((instance) => {
          const s = status(instance, p.runningIds.has(instance.id));
          const active = p.homeActive && instance.id === p.selectedId;
          return (
            <div
              key={instance.id}
              data-instance-id={instance.id}
              className={`instance-card${active ? ' active' : ''}`}
              role="button"
              tabIndex={0}
              aria-current={active ? 'true' : undefined}
              onClick={() => p.onSelect(instance.id)}
              onKeyDown={(e) => {
                if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
                  e.preventDefault();
                  p.onSelect(instance.id);
                }
              }}
            >
              <InstanceIcon icon={instance.icon} size={34} />
              <div className="instance-card-text">
                <div className="instance-card-name">{instance.name}</div>
                <div className="instance-card-status">
                  <span className={`status-dot ${s.dot}`} />
                  <span>{s.text}</span>
                </div>
              </div>
              <MenuButton
                menu={menu}
                open={p.menuInstanceId === instance.id}
                onToggle={() => p.onToggleMenu(instance.id)}
                className={`card-menu-button${p.menuInstanceId === instance.id ? ' open' : ''}`}
                aria-label={`Actions for ${instance.name}`}
              >
                <EllipsisVertical size={15} />
              </MenuButton>
            </div>
          );
        })}
      </div>
      <div className="sidebar-footer">
        <span className="sidebar-version">Vorn {p.appVersion}</span>
        <span className="engine-badge" title="Native engine">
          <Cpu size={11} />
          C++
        </span>
      </div>
      {menuInstance && (
        <InstanceMenu
          menu={menu}
          instance={menuInstance}
          canDelete={p.instances.length > 1}
          canPlay={!p.isLaunchBlocked?.(menuInstance.id)}
          actions={p.menu}
        />
      )}
    </aside>
  );
}

function InstanceMenu({
  menu,
  instance,
  canDelete,
  canPlay,
  actions,
}: {
  menu: MenuModel;
  instance: Instance;
  canDelete: boolean;
  canPlay: boolean;
  actions: Props['menu'];
}) {
  const item = (label: string, icon: ReactNode, run: () => void, danger = false, disabled = false) => (
    <MenuItem className={danger ? 'danger' : undefined} onClick={run} disabled={disabled}>
      {icon}
      {label}
    </MenuItem>
  );

  // The menu hangs by the right edge of its card.
  return (
    <Menu menu={menu} className="instance-menu" label={`${instance.name} actions`} anchor={() => menu.button.current?.closest('.instance-card') ?? null}>
      {item(' Play', <Play size={14} />, () => actions.play(instance), false, !canPlay)}
      {item(' Settings', <SlidersHorizontal size={14} />, () => actions.settings(instance))}
      {item(' Open Folder', <FolderOpen size={14} />, () => actions.openFolder(instance))}
      {item(' Duplicate', <Copy size={14} />, () => actions.duplicate(instance))}
      {item(' Export .mrpack', <Share2 size={14} />, () => actions.exportPack(instance))}
      {canDelete && (
        <>
          <div className="menu-divider" role="separator" />
          {item(' Delete', <Trash2 size={14} />, () => actions.remove(instance), true)}
        </>
      )}
    </Menu>
  );
}
