import { Check, ChevronDown, ShieldCheck, SlidersHorizontal, User, Users } from 'lucide-react';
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
          <button
            type="button"
            className={`account-pill${p.menuOpen ? ' open' : ''}`}
            aria-haspopup="menu"
            aria-expanded={p.menuOpen}
            data-testid="account-pill"
            title={p.active?.username ?? 'Player'}
            onClick={(e) => {
              e.stopPropagation();
              p.onToggleMenu();
            }}
          >
            <span className="avatar-tile">
              <User size={15} />
            </span>
            <span className="account-pill-text">
              <span className="account-pill-name">{p.active?.username ?? 'Player'}</span>
              <span className="account-pill-type">{typeLabel(p.active?.type)}</span>
            </span>
            <ChevronDown size={14} className="chevron" />
          </button>
          {p.menuOpen && (
            <div className="popover account-menu" role="menu" aria-label="Accounts" onClick={(e) => e.stopPropagation()}>
              {p.accounts.map((a) => (
                <button key={a.id} type="button" role="menuitem" className="menu-item account-row" onClick={() => p.onChooseAccount(a.id)}>
                  <User size={15} className="account-row-icon" />
                  <span className="account-row-text">
                    <b>{a.username}</b>
                    <span>{typeLabel(a.type)}</span>
                  </span>
                  {p.active?.id === a.id && <Check size={15} className="account-check" aria-label="Active" />}
                </button>
              ))}
              <div className="menu-divider" role="separator" />
              <button type="button" role="menuitem" className="menu-item" onClick={p.onSignIn}>
                <ShieldCheck size={15} className="accent-icon" />
                Sign in with Microsoft
              </button>
              <button type="button" role="menuitem" className="menu-item" onClick={p.onManageAccounts}>
                <Users size={15} />
                Manage accounts
              </button>
            </div>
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
