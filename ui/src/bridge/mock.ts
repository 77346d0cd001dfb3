import type { ShellOp, Transport, Unlisten } from './transport';

// An in-memory native side for tests and for a page opened without any native bridge.
// A handler returns the command's value (or a promise of it); throwing rejects the call with
// the thrown text, just as a failing command body would.
export type MockHandler = (args: Record<string, unknown>) => unknown;

export interface MockScenario {
  commands?: Record<string, MockHandler>;
  shell?: Partial<Record<ShellOp, MockHandler>>;
  /** Text of the rejection for a command the scenario does not answer. */
  missing?: (command: string) => string;
}

export interface MockCall {
  command: string;
  args: Record<string, unknown>;
}

export class MockTransport implements Transport {
  readonly kind = 'mock' as const;
  readonly calls: MockCall[] = [];
  readonly shellCalls: { op: ShellOp; args: Record<string, unknown> }[] = [];
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  constructor(private scenario: MockScenario = {}) {}

  setScenario(scenario: MockScenario): void {
    this.scenario = scenario;
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    // A deep copy: the page must not be able to rely on sharing objects with the native side.
    const copy = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
    this.calls.push({ command, args: copy });
    const handler = this.scenario.commands?.[command];
    if (!handler) {
      throw this.scenario.missing ? this.scenario.missing(command) : `Unknown command: ${command}`;
    }
    try {
      const value = await handler(copy);
      return value === undefined ? null : JSON.parse(JSON.stringify(value));
    } catch (reason) {
      throw typeof reason === 'string' ? reason : reason instanceof Error ? reason.message : String(reason);
    }
  }

  async shell(op: ShellOp, args: Record<string, unknown> = {}): Promise<unknown> {
    this.shellCalls.push({ op, args });
    const handler = this.scenario.shell?.[op];
    return handler ? ((await handler(args)) ?? null) : null;
  }

  async listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => set.delete(handler);
  }

  /** Delivers an event as the native side would. */
  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  callsOf(command: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }
}
