import { useCallback, useEffect, useRef, useState } from 'react';
import { Check, RefreshCw, ShieldCheck } from 'lucide-react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { Segmented } from '../../components/Segmented';
import type { AccountView, ToastKind } from '../../types';
import { SkinPreview } from './SkinPreview';
import type { SkinView } from './skinLayout';
import '../shared/screen.css';
import './wardrobe.css';

interface Props {
  client: CommandClient;
  activeAccount: AccountView | null;
  onOpenMsLogin: () => void;
  onAccountUpdated: (account: AccountView) => void;
  notify: (message: string, kind?: ToastKind) => void;
}

export function WardrobeScreen({ client, activeAccount: account, onOpenMsLogin, onAccountUpdated, notify }: Props) {
  const [skin, setSkin] = useState<string | null>(null);
  const [view, setView] = useState<SkinView>('front');
  const [capeRequest, setCapeRequest] = useState<string | null>(null);
  const microsoft = account?.type === 'microsoft';

  // Only the answer for the newest request may set the skin.
  const ticket = useRef(0);
  const loadSkin = useCallback(async () => {
    const mine = ++ticket.current;
    if (!account || account.type !== 'microsoft' || !account.skinUrl) {
      setSkin(null);
      return;
    }
    try {
      const url = await client.getAccountTexture(account.id, 'skin');
      if (mine === ticket.current) setSkin(typeof url === 'string' && url.startsWith('data:image/') ? url : null);
    } catch {
      if (mine === ticket.current) setSkin(null);
    }
  }, [client, account?.id, account?.type, account?.skinUrl]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    void loadSkin();
    return () => {
      ticket.current++;
    };
  }, [loadSkin]);

  const equip = async (capeId: string) => {
    if (!account) return;
    setCapeRequest(capeId);
    try {
      onAccountUpdated(await client.equipCape(account.id, capeId));
      notify('Cape updated on your Mojang profile!', 'success');
    } catch (reason) {
      notify(errorText(reason), 'error');
    } finally {
      setCapeRequest(null);
    }
  };

  const capes = account?.capes ?? [];
  return (
    <div className="screen wardrobe-screen" data-testid="wardrobe-screen">
      <section className="glass-card">
        <h1 className="screen-title">Wardrobe</h1>
        <p className="screen-line">Preview your 64×64 Minecraft skin and manage Mojang capes synced from your Microsoft account.</p>
      </section>
      <div className="wardrobe-row">
        <section className="glass-card preview-card" aria-label="Skin preview">
          <Segmented
            label="Skin side"
            value={view}
            onChange={setView}
            options={[
              { value: 'front', label: 'Front' },
              { value: 'back', label: 'Back' },
            ]}
          />
          <div className="preview-stage">
            <SkinPreview skinDataUrl={skin} username={account?.username} view={view} scale={8} />
          </div>
          <div className="preview-name">{account?.username ?? 'Player'}</div>
          <div className="preview-type">{microsoft ? 'Microsoft Account' : 'Offline Profile'}</div>
          {microsoft && (
            <button type="button" className="btn btn-sm" onClick={() => void loadSkin()}>
              <RefreshCw size={13} />
              Sync Skin from Mojang
            </button>
          )}
        </section>
        <section className="glass-card capes-card" aria-label="Mojang Capes">
          <div className="capes-head">
            <div>
              <h2 className="capes-title">Mojang Capes</h2>
              <p className="screen-line">Equip any cape owned by your Microsoft account.</p>
            </div>
            {microsoft && (
              <button type="button" className="btn btn-sm" disabled={capeRequest !== null} onClick={() => void equip('none')}>
                Hide Cape
              </button>
            )}
          </div>
          {!microsoft ? (
            <div className="signin-box">
              <div className="signin-box-title">
                <ShieldCheck size={18} />
                Sign in with Microsoft for live skins &amp; capes
              </div>
              <p>
                Offline accounts use the default Vorn skin preview. Sign in with your Microsoft account to load your real Mojang skin
                and equip official capes.
              </p>
              <button type="button" className="btn btn-primary" onClick={onOpenMsLogin}>
                Sign in with Microsoft
              </button>
            </div>
          ) : capes.length === 0 ? (
            <p className="hint">No capes were returned for this Microsoft account.</p>
          ) : (
            <div className="cape-grid">
              {capes.map((cape) => (
                <article key={cape.id} className={`cape-card${cape.active ? ' active' : ''}`} aria-label={cape.name}>
                  <div className="cape-name one-line">{cape.name}</div>
                  <div className="cape-state">{cape.active ? 'Equipped' : 'Owned'}</div>
                  {cape.active ? (
                    <button type="button" className="btn btn-sm btn-primary" disabled>
                      <Check size={13} />
                      Active
                    </button>
                  ) : (
                    <button type="button" className="btn btn-sm" disabled={capeRequest !== null} onClick={() => void equip(cape.id)}>
                      Equip
                    </button>
                  )}
                </article>
              ))}
            </div>
          )}
        </section>
      </div>
    </div>
  );
}
