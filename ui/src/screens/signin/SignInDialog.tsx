import { useEffect, useRef, useState } from 'react';
import { Check, Copy, ExternalLink, Loader2 } from 'lucide-react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import { keepTerms } from '../../components/Terms';
import { Modal } from '../../components/Modal';
import type { AccountView, DeviceCodeInfo, ToastKind } from '../../types';
import { isWebAddress, pollOutcome } from './poll';
import '../shared/screen.css';
import './signin.css';

export const COPIED_MS = 1800;

interface Props {
  client: CommandClient;
  onClose: () => void;
  onSuccess: (account: AccountView) => void;
  notify: (message: string, kind?: ToastKind) => void;
}

/**
 * The device-code sign-in. Mounted while the dialog is open: each opening runs a new flow, and closing
 * cancels the scheduled poll. A success that arrives after closing is still applied, since the native
 * side has already stored and activated that account; any other late answer is dropped.
 */
export function SignInDialog({ client, onClose, onSuccess, notify }: Props) {
  const [info, setInfo] = useState<DeviceCodeInfo | null>(null);
  const [status, setStatus] = useState('Requesting Microsoft device code...');
  const [error, setError] = useState('');
  const [copied, setCopied] = useState(false);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const callbacks = useRef({ onClose, onSuccess, notify });
  callbacks.current = { onClose, onSuccess, notify };

  useEffect(() => {
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;

    const poll = async (code: DeviceCodeInfo) => {
      timer = null;
      if (cancelled) return;
      let answer;
      try {
        answer = await client.pollMsLogin(code.flowId);
      } catch (reason) {
        if (!cancelled) setError(errorText(reason));
        return;
      }
      const outcome = pollOutcome(answer, code.interval);
      if (outcome.kind === 'success' && answer.account) {
        callbacks.current.notify(`Signed in as ${answer.account.username}!`, 'success');
        callbacks.current.onSuccess(answer.account);
        if (!cancelled) callbacks.current.onClose();
        return;
      }
      if (cancelled) return;
      if (outcome.kind === 'failed') setError(outcome.message);
      else if (outcome.kind === 'again') timer = setTimeout(() => void poll(code), outcome.delayMs);
    };

    (async () => {
      setStatus('Contacting Microsoft OAuth...');
      try {
        const code = await client.beginMsLogin();
        if (cancelled) return;
        setInfo(code);
        setStatus('Waiting for you to approve sign-in in your browser...');
        timer = setTimeout(() => void poll(code), code.interval * 1000);
      } catch (reason) {
        if (!cancelled) setError(errorText(reason));
      }
    })();

    return () => {
      cancelled = true;
      if (timer) clearTimeout(timer);
      if (copyTimer.current) clearTimeout(copyTimer.current);
    };
  }, [client]);

  const copy = () => {
    if (!info) return;
    const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
    if (!clipboard) return;
    void clipboard.writeText(info.userCode).catch(() => undefined);
    setCopied(true);
    if (copyTimer.current) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const openPage = () => {
    if (!info || !isWebAddress(info.verificationUri)) return;
    copy();
    void client.openExternal(info.verificationUri).catch(() => undefined);
  };

  const busy = (
    <div className="signin-status" role="status">
      <Loader2 size={16} className="spin" />
      {status}
    </div>
  );

  return (
    <Modal title="Sign in with Microsoft" onClose={onClose} className="signin-card" testId="signin-dialog">
      <p className="signin-subtitle">
        {keepTerms('Official OAuth 2.0 device-code flow. Tokens stay encrypted with AES-256-GCM under your own key.')}
      </p>
      <div className="signin-body">
        {error ? (
          <div className="error-box" role="alert">
            {error}
          </div>
        ) : info ? (
          <>
            <div className="code-box" onClick={copy} data-testid="code-box">
              <div className="code-text">
                <span className="hint">Click to copy your one-time code</span>
                <span className="user-code selectable">{info.userCode}</span>
              </div>
              <button
                type="button"
                className="btn btn-sm"
                onClick={(e) => {
                  e.stopPropagation();
                  copy();
                }}
              >
                {copied ? <Check size={13} /> : <Copy size={13} />}
                {copied ? 'Copied' : 'Copy'}
              </button>
            </div>
            {isWebAddress(info.verificationUri) ? (
              <button type="button" className="btn btn-primary signin-open" onClick={openPage}>
                <ExternalLink size={15} />
                {` Open ${info.verificationUri}`}
              </button>
            ) : (
              <div className="signin-address selectable" data-testid="verification-text">
                {info.verificationUri}
              </div>
            )}
            {busy}
          </>
        ) : (
          busy
        )}
      </div>
      <div className="modal-footer">
        <button type="button" className="btn btn-sm" onClick={onClose}>
          Cancel
        </button>
      </div>
    </Modal>
  );
}
