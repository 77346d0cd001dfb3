import { ArrowRight, CircleAlert, CircleCheck, Download, Loader2, Lock, RefreshCw, ShieldCheck, Sparkles } from 'lucide-react';
import { keepTerms } from '../../components/Terms';
import { Modal } from '../../components/Modal';
import { ProgressBar } from '../../components/ProgressBar';
import { Logo } from '../../components/widgets';
import type { UpdateCheckResult, UpdateProgressPayload } from '../../types';
import { sizeText, totalSize, updateBarPercent } from './format';
import '../shared/screen.css';
import '../signin/signin.css';
import './update.css';

interface Props {
  updateCheck: UpdateCheckResult;
  installing: boolean;
  progress: UpdateProgressPayload | null;
  error: string | null;
  /** An installation has failed since the page loaded: a mandatory update may then be put off too. */
  installFailed: boolean;
  /** The launcher is being replaced and will exit: the installation must not run again. */
  relaunching: boolean;
  onInstall: () => void;
  onRetryCheck: () => void;
  onDismissOptional: () => void;
}

export function UpdateDialog(p: Props) {
  const { mandatory, items, releaseNotes } = p.updateCheck;
  const total = totalSize(items);
  const canLater = (!mandatory || p.installFailed) && !p.installing;
  const done = p.progress?.stage === 'complete';
  const title = mandatory ? 'Vorn Update Required' : 'Vorn Update Available';

  return (
    <Modal
      title={title}
      className="update-card"
      overlayClassName="update-overlay"
      testId="update-dialog"
      header={(id) => (
        <div className="update-head">
          <Logo size={44} />
          <div>
            <h2 id={id} className="update-title">
              {title}
            </h2>
            <p className="signin-subtitle">
              {mandatory
                ? 'Click Update below to install the latest Vorn Visuals update and continue using the launcher.'
                : 'A new Vorn update is ready to install without redownloading the launcher.'}
            </p>
          </div>
        </div>
      )}
    >
      <div className="update-items">
        {items.map((item, i) => (
          <div key={`${item.kind}-${item.target}-${i}`} className="update-item" data-testid="update-item">
            <span className="update-item-tile">
              <Sparkles size={16} />
            </span>
            <div className="update-item-text">
              <b>{item.displayName}</b>
              <span className="update-versions">
                {item.currentVersion}
                <ArrowRight size={12} />
                <span className="update-new">{`v${item.newVersion}`}</span>
              </span>
            </div>
            {item.sizeBytes > 0 && <span className="update-size">{sizeText(item.sizeBytes)}</span>}
          </div>
        ))}
      </div>
      {releaseNotes.length > 0 && (
        <div className="whats-new">
          <div className="whats-new-title">What's New</div>
          <ul>
            {releaseNotes.map((note, i) => (
              <li key={i}>{note}</li>
            ))}
          </ul>
        </div>
      )}
      <div className="verified-note">
        <ShieldCheck size={16} />
        <span>
          <b>{keepTerms('SHA-256 Verified & Account Safe:')}</b>{' '}
          {keepTerms('Every file is verified before installing. Your Microsoft account stays encrypted locally with AES-256-GCM and is never shared or touched by updates.')}
        </span>
      </div>
      {p.installing && p.progress && (
        <div className="update-progress" data-testid="update-progress">
          <div className="update-progress-line">
            <span>{p.progress.detail}</span>
            <span>{`${p.progress.percent}%`}</span>
          </div>
          <ProgressBar value={p.progress.percent} shown={updateBarPercent(p.progress.percent)} label="Update progress" className="update-bar" />
          <div className="hint">{`Item ${p.progress.itemIndex} of ${p.progress.totalItems} \u00b7 ${p.progress.stage}`}</div>
        </div>
      )}
      {p.error && (
        <div className="error-box update-error" role="alert">
          <CircleAlert size={16} />
          <span>{p.error}</span>
        </div>
      )}
      <div className="modal-footer update-footer">
        <span className="update-total">
          <Lock size={13} />
          {total > 0 ? `Total download: ${sizeText(total)}` : 'Verified HTTPS update'}
        </span>
        {canLater && (
          <button type="button" className="btn btn-sm" onClick={p.onDismissOptional}>
            Later
          </button>
        )}
        {p.error && !p.installing && (
          <button type="button" className="btn btn-sm" onClick={p.onRetryCheck}>
            <RefreshCw size={13} /> Recheck
          </button>
        )}
        <button type="button" className="btn btn-primary update-primary" disabled={p.installing || p.relaunching} onClick={p.onInstall}>
          {p.installing ? (
            <>
              <Loader2 size={15} className="spin" /> Updating...
            </>
          ) : done ? (
            <>
              <CircleCheck size={15} /> Updated
            </>
          ) : (
            <>
              <Download size={15} /> Update Now
            </>
          )}
        </button>
      </div>
    </Modal>
  );
}
