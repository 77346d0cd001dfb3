import { errorText, type ShellOp, type Transport, type Unlisten } from './transport';

// The command harness's loopback HTTP mode: commands go by POST to /api/invoke, events arrive as
// server-sent events from /api/events. Every request carries the random token that the harness printed
// at start-up and handed to the page in the address fragment (#token=...), which never reaches a server log.
export class HttpTransport implements Transport {
  readonly kind = 'http' as const;
  private source: EventSource | null = null;
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  constructor(
    private readonly token: string,
    private readonly base = '',
  ) {}

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    let response: Response;
    try {
      response = await fetch(`${this.base}/api/invoke`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Vorn-Token': this.token },
        body: JSON.stringify({ cmd: command, args: args ?? {} }),
      });
    } catch (reason) {
      throw `Native side unreachable: ${errorText(reason)}`;
    }
    let answer: { ok?: boolean; value?: unknown; error?: unknown };
    try {
      answer = await response.json();
    } catch {
      throw `Native side answered HTTP ${response.status}`;
    }
    if (answer.ok) return answer.value ?? null;
    throw typeof answer.error === 'string' ? answer.error : `Native side answered HTTP ${response.status}`;
  }

  // The harness has no window and no dialogs: window controls do nothing and every dialog is cancelled.
  async shell(_op: ShellOp, _args: Record<string, unknown> = {}): Promise<unknown> {
    return null;
  }

  async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    let set = this.listeners.get(event);
    if (!set) {
      this.listeners.set(event, (set = new Set()));
      this.events().addEventListener(event, (message) => {
        let payload: unknown;
        try {
          payload = JSON.parse((message as MessageEvent<string>).data);
        } catch {
          return;
        }
        for (const h of [...(this.listeners.get(event) ?? [])]) h(payload);
      });
    }
    set.add(handler);
    return () => set.delete(handler);
  }

  private events(): EventSource {
    if (!this.source) {
      this.source = new EventSource(`${this.base}/api/events?token=${encodeURIComponent(this.token)}`);
    }
    return this.source;
  }
}

/** The token of the harness mode, read from the page address's fragment, or none. */
export function harnessToken(hash: string): string | null {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  const token = params.get('token');
  return token && /^[A-Za-z0-9_-]{16,128}$/.test(token) ? token : null;
}
