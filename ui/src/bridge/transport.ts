// The one road between the page and the native side. Three transports implement it: the shell's
// native bridge, the command harness's loopback HTTP mode, and an in-memory mock for tests.

export type Unlisten = () => void;

// Operations of the window shell itself (never the command dispatcher).
export type ShellOp =
  | 'window.minimize'
  | 'window.toggle_maximize'
  | 'window.close'
  | 'window.start_dragging'
  | 'dialog.open'
  | 'dialog.save'
  | 'opener.open_url';

export interface Transport {
  readonly kind: 'native' | 'http' | 'mock';
  /** Calls an application command. Resolves with its value; rejects with its error text. */
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Runs a shell operation (window controls, dialogs, opening a URL). */
  shell(op: ShellOp, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a native event; the promise gives the function that unsubscribes. */
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

/** The user-facing text of a rejection: a string as it is, an Error by its message. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === 'object' && 'message' in reason && typeof reason.message === 'string') {
    return reason.message;
  }
  try {
    return JSON.stringify(reason);
  } catch {
    return String(reason);
  }
}
