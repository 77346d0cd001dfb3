import { HttpTransport, harnessToken } from './http';
import { MockTransport, type MockScenario } from './mock';
import { NativeTransport, nativeApi } from './native';
import type { Transport } from './transport';

export type { Transport, ShellOp, Unlisten } from './transport';
export { errorText } from './transport';
export { MockTransport } from './mock';
export type { MockScenario, MockHandler } from './mock';

declare global {
  interface Window {
    /** A scenario for the mock transport, set by browser tests before the page loads. */
    __VORN_MOCK__?: MockScenario;
    /** The mock transport in use, for browser tests to emit events and read calls. */
    __vornMock?: MockTransport;
  }
}

/**
 * Chooses the transport for this page: the shell's native bridge when it is injected, else the command
 * harness when the address carries its token, else the mock (with a test's scenario, or with none, in
 * which case every command is refused).
 */
export function selectTransport(): Transport {
  const api = nativeApi();
  if (api) return new NativeTransport(api);
  const token = harnessToken(window.location.hash);
  if (token) return new HttpTransport(token);
  const mock = new MockTransport(
    window.__VORN_MOCK__ ?? { missing: () => 'The launcher\u2019s native side is not available.' },
  );
  window.__vornMock = mock;
  return mock;
}
