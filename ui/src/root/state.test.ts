import { describe, expect, it } from 'vitest';
import { account, bootstrap, instance } from '../test/fixtures';
import type { GameLogPayload } from '../types';
import {
  activeAccount,
  applyBootstrap,
  applyGameExited,
  applyGameLog,
  applyInstancesAfterDelete,
  applyLaunchProgress,
  applySignedIn,
  clearConsole,
  initialState,
  pushToast,
  selectedInstance,
  type RootState,
} from './state';

const line = (instanceId: string, n: number): GameLogPayload => ({ instanceId, level: 'info', line: `line ${n}` });
const run = (s: RootState, ...ts: ((s: RootState) => RootState)[]) => ts.reduce((acc, t) => t(acc), s);

describe('console lines', () => {
  it('keeps only the newest 351 lines of each instance, independently', () => {
    let s = initialState;
    for (let n = 0; n < 400; n++) s = applyGameLog(line('a', n))(s);
    s = applyGameLog(line('b', 0))(s);
    const a = s.consoleLines['a'];
    expect(a).toHaveLength(351);
    expect(a[0].line).toBe('line 49');
    expect(a[350].line).toBe('line 399');
    expect(s.consoleLines['b']).toHaveLength(1);
  });

  it('is emptied for one instance only', () => {
    const s = run(initialState, applyGameLog(line('a', 1)), applyGameLog(line('b', 1)), clearConsole('a'));
    expect(s.consoleLines['a']).toEqual([]);
    expect(s.consoleLines['b']).toHaveLength(1);
  });
});

describe('toasts', () => {
  it('keeps at most four, dropping the oldest at once', () => {
    let list = [] as ReturnType<typeof pushToast>;
    for (let id = 1; id <= 5; id++) list = pushToast(list, { id, message: `t${id}`, kind: 'info' });
    expect(list.map((t) => t.id)).toEqual([2, 3, 4, 5]);
  });
});

describe('events', () => {
  it('"running" progress marks the instance running; game-exited clears it but keeps progress and console', () => {
    const progress = { instanceId: 'a', step: 'running', progress: 100, detail: 'Running', subDetail: '' };
    let s = run(initialState, applyLaunchProgress({ ...progress, step: 'java' }));
    expect(s.runningIds.has('a')).toBe(false);
    s = run(s, applyLaunchProgress(progress), applyGameLog(line('a', 1)));
    expect(s.runningIds.has('a')).toBe(true);
    s = applyGameExited('a')(s);
    expect(s.runningIds.has('a')).toBe(false);
    expect(s.launchProgress['a'].step).toBe('running');
    expect(s.consoleLines['a']).toHaveLength(1);
  });

  it('stores payloads for unknown instances without failing', () => {
    const s = applyGameLog(line('nobody', 1))(initialState);
    expect(s.consoleLines['nobody']).toHaveLength(1);
  });
});

describe('start-up snapshot', () => {
  it('fills the data, marks running games and selects the first instance', () => {
    const data = bootstrap({
      running: [{ instanceId: 'inst-2', instanceName: 'x', mcVersion: '1.21.11', pid: 42, startedAt: '' }],
    });
    const s = applyBootstrap(data)(initialState);
    expect(s.appVersion).toBe('1.1.0');
    expect(s.selectedInstanceId).toBe('vorn-default');
    expect([...s.runningIds]).toEqual(['inst-2']);
    expect(s.settings.activeAccountId).toBe('offline-1');
  });

  it('keeps the selection when there is no instance', () => {
    const s = applyBootstrap(bootstrap({ instances: [] }))({ ...initialState, selectedInstanceId: 'x' });
    expect(s.selectedInstanceId).toBe('x');
  });
});

describe('derived selections', () => {
  const a = instance('a');
  const b = instance('b');
  it.each([
    ['the matching instance', [a, b], 'b', 'b'],
    ['the first when the id matches none', [a, b], 'gone', 'a'],
    ['the first when nothing is selected', [a, b], '', 'a'],
    ['none without instances', [], 'a', null],
  ])('selected instance: %s', (_, instances, selectedInstanceId, expected) => {
    expect(selectedInstance({ instances, selectedInstanceId })?.id ?? null).toBe(expected);
  });

  const p = account('p', 'Player');
  const q = account('q', 'Steve', { type: 'microsoft' });
  it.each([
    ['the matching account', [p, q], 'q', 'q'],
    ['the first when the id matches none', [p, q], 'x', 'p'],
    ['none without accounts', [], 'p', null],
  ])('active account: %s', (_, accounts, activeAccountId, expected) => {
    const settings = { ...initialState.settings, activeAccountId };
    expect(activeAccount({ accounts, settings })?.id ?? null).toBe(expected);
  });

  it('a deleted selection moves to the first remaining instance', () => {
    const s = { ...initialState, instances: [a, b], selectedInstanceId: 'b' };
    expect(applyInstancesAfterDelete('b', [a])(s).selectedInstanceId).toBe('a');
    expect(applyInstancesAfterDelete('a', [b])(s).selectedInstanceId).toBe('b');
  });

  it('a sign-in replaces accounts of the same player and becomes active', () => {
    const old = account('ms-old', 'Steve', { uuid: 'same', type: 'microsoft' });
    const fresh = account('ms-new', 'Steve', { uuid: 'same', type: 'microsoft' });
    const s = applySignedIn(fresh)({ ...initialState, accounts: [p, old] });
    expect(s.accounts.map((x) => x.id)).toEqual(['p', 'ms-new']);
    expect(s.settings.activeAccountId).toBe('ms-new');
  });
});
