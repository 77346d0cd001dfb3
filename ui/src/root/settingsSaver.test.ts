import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS } from './defaults';
import { SettingsSaver } from './settingsSaver';

function deferred() {
  let resolve!: () => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
const withKey = (curseforgeApiKey: string) => ({ ...DEFAULT_SETTINGS, curseforgeApiKey });

describe('settings saves', () => {
  it('keep one save in flight and send only the newest waiting value next', async () => {
    const sent: string[] = [];
    const answers: ReturnType<typeof deferred>[] = [];
    const saver = new SettingsSaver((s) => {
      sent.push(s.curseforgeApiKey);
      const d = deferred();
      answers.push(d);
      return d.promise;
    }, vi.fn());

    for (const key of ['a', 'ab', 'abc', 'abcd']) saver.submit(withKey(key));
    expect(sent).toEqual(['a']);
    answers[0].resolve();
    await flush();
    expect(sent).toEqual(['a', 'abcd']);
    answers[1].resolve();
    await flush();
    expect(sent).toEqual(['a', 'abcd']);
    expect(saver.busy).toBe(false);
  });

  it('report a failed save and still send the value that waited', async () => {
    const onError = vi.fn();
    const sent: string[] = [];
    const first = deferred();
    const saver = new SettingsSaver((s) => {
      sent.push(s.curseforgeApiKey);
      return sent.length === 1 ? first.promise : Promise.resolve();
    }, onError);
    saver.submit(withKey('old'));
    saver.submit(withKey('new'));
    first.reject('disk full');
    await flush();
    expect(onError).toHaveBeenCalledWith('disk full');
    expect(sent).toEqual(['old', 'new']);
  });
});
