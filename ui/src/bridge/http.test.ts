import { afterEach, describe, expect, it, vi } from 'vitest';
import { HttpTransport, harnessToken } from './http';

const TOKEN = 'a2-rUTQp1aq6wsj5y6_iiIphSLwDdRNz';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('harness transport', () => {
  it.each([
    [`#token=${TOKEN}`, TOKEN],
    ['', null],
    ['#token=short', null],
    ['#token=has%20space%20and%20more%20text', null],
  ])('reads the token from the fragment %s', (hash, expected) => {
    expect(harnessToken(hash)).toBe(expected);
  });

  it('posts the command with the token and maps answers to values and error texts', async () => {
    const answers = [
      { status: 200, body: '{"id":null,"ok":true,"value":{"appVersion":"1.1.0"}}' },
      { status: 200, body: '{"id":null,"ok":false,"error":"Instance not found"}' },
      { status: 502, body: 'Bad gateway' },
    ];
    const fetch = vi.fn(async () => {
      const a = answers.shift()!;
      return new Response(a.body, { status: a.status });
    });
    vi.stubGlobal('fetch', fetch);
    const t = new HttpTransport(TOKEN);

    await expect(t.invoke('get_bootstrap', {})).resolves.toEqual({ appVersion: '1.1.0' });
    await expect(t.invoke('get_instance_worlds', { instanceId: 'x' })).rejects.toBe('Instance not found');
    await expect(t.invoke('get_bootstrap', {})).rejects.toBe('Native side answered HTTP 502');
    expect(fetch).toHaveBeenCalledWith('/api/invoke', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Vorn-Token': TOKEN },
      body: '{"cmd":"get_instance_worlds","args":{"instanceId":"x"}}',
    });
  });

  it('opens one event stream and delivers parsed payloads to the listeners of each event', async () => {
    const sources: FakeEventSource[] = [];
    class FakeEventSource {
      readonly handlers = new Map<string, (m: MessageEvent) => void>();
      constructor(readonly url: string) {
        sources.push(this);
      }
      addEventListener(name: string, h: (m: MessageEvent) => void) {
        this.handlers.set(name, h);
      }
      fire(name: string, data: string) {
        this.handlers.get(name)?.({ data } as MessageEvent);
      }
    }
    vi.stubGlobal('EventSource', FakeEventSource);
    const t = new HttpTransport(TOKEN);
    const logs: unknown[] = [];
    const off = await t.listen('game-log', (p) => logs.push(p));
    await t.listen('game-exited', () => undefined);

    expect(sources.map((s) => s.url)).toEqual([`/api/events?token=${TOKEN}`]);
    sources[0].fire('game-log', '{"instanceId":"a","level":"info","line":"hi"}');
    sources[0].fire('game-log', 'not json');
    off();
    sources[0].fire('game-log', '{"instanceId":"a","level":"info","line":"late"}');
    expect(logs).toEqual([{ instanceId: 'a', level: 'info', line: 'hi' }]);
  });
});
