import { Check, ChevronDown, ShieldCheck, SlidersHorizontal, User, Users } from 'lucide-react';
import { Menu, MenuButton, MenuItem, useMenu } from '../components/Menu';
import type { AccountView, ViewId } from '../types';

export const NAV_PILLS: { label: string; view: ViewId }[] = [
  { label: 'Home', view: 'home' },
  { label: 'Modpacks', view: 'modpacks' },
  { label: 'Mods', view: 'mods' },
  { label: 'Servers', view: 'servers' },
  { label: 'Wardrobe', view: 'wardrobe' },
  { label: 'Versions', view: 'versions' },
  { label: 'Patch notes', view: 'patch-notes' },
];

const typeLabel = (type: string | undefined) => (type === 'microsoft' ? 'Microsoft' : 'Offline');

interface Props {
  view: ViewId;
  accounts: AccountView[];
  active: AccountView | null;
  menuOpen: boolean;
  onNavigate: (view: ViewId) => void;
  onToggleMenu: () => void;
  onChooseAccount: (id: string) => void;
  onSignIn: () => void;
  onManageAccounts: () => void;
}

export function TopBar(p: Props) {
  const menu = useMenu();
  return (
    <header className="topbar">
      <nav className="nav-tray" aria-label="Views">
        {NAV_PILLS.map((pill) => (
          <button
            key={pill.view}
            type="button"
            className={`nav-pill${p.view === pill.view ? ' active' : ''}`}
            data-label={pill.label}
            aria-current={p.view === pill.view ? 'page' : undefined}
            onClick={() => p.onNavigate(pill.view)}
          >
            {pill.label}
          </button>
        ))}
      </nav>
      <div className="topbar-right">
        <div className="account-anchor">
          <MenuButton
            menu={menu}
            open={p.menuOpen}
            onToggle={p.onToggleMenu}
            className={`account-pill${p.menuOpen ? ' open' : ''}`}
            data-testid="account-pill"
            title={p.active?.username ?? 'Player'}
          >
            <span className="avatar-tile">
              <User size={15} />
            </span>
            <span className="account-pill-text">
              <span className="account-pill-name">{p.active?.username ?? 'Player'}</span>
              <span className="account-pill-type">{typeLabel(p.active?.type)}</span>
            </span>
            <ChevronDown size={14} className="chevron" />
          </MenuButton>
          {p.menuOpen && (
            <Menu menu={menu} className="account-menu" label="Accounts" gap={8}>
              {p.accounts.map((a) => (
                <MenuItem key={a.id} className="account-row" onClick={() => p.onChooseAccount(a.id)}>
                  <User size={15} className="account-row-icon" />
                  <span className="account-row-text">
                    <b>{a.username}</b>
                    <span>{typeLabel(a.type)}</span>
                  </span>
                  {p.active?.id === a.id && <Check size={15} className="account-check" aria-label="Active" data-meaning="active account" />}
                </MenuItem>
              ))}
              <div className="menu-divider" role="separator" />
              <MenuItem onClick={p.onSignIn}>
                <ShieldCheck size={15} className="accent-icon" />
                Sign in with Microsoft
              </MenuItem>
              <MenuItem onClick={p.onManageAccounts}>
                <Users size={15} />
                Manage accounts
              </MenuItem>
            </Menu>
          )}
        </div>
        <button
          type="button"
          className={`settings-button${p.view === 'settings' ? ' active' : ''}`}
          title="Settings"
          aria-label="Settings"
          aria-current={p.view === 'settings' ? 'page' : undefined}
          onClick={() => p.onNavigate('settings')}
        >
          <SlidersHorizontal size={17} />
        </button>
      </div>
    </header>
  );
}
