import type { ShellOp, Transport, Unlisten } from './transport';

// The shell's page-facing API, injected before the page's scripts run.
export interface NativeApi {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  shell(op: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> | Unlisten;
}

declare global {
  interface Window {
    __VORN_NATIVE__?: NativeApi;
  }
}

export class NativeTransport implements Transport {
  readonly kind = 'native' as const;

  constructor(private readonly api: NativeApi) {}

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    return this.api.invoke(command, args ?? {});
  }

  shell(op: ShellOp, args: Record<string, unknown> = {}): Promise<unknown> {
    return this.api.shell(op, args);
  }

  async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    return await this.api.listen(event, handler);
  }
}

export function nativeApi(): NativeApi | null {
  const api = typeof window !== 'undefined' ? window.__VORN_NATIVE__ : undefined;
  return api && typeof api.invoke === 'function' ? api : null;
}
