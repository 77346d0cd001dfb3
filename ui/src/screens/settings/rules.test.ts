import { describe, expect, it } from 'vitest';
import { account, updateCheck } from '../../test/fixtures';
import { activeAfterRemove, typedAccent, updateStatus, visualsVersions } from './rules';

describe('settings rules', () => {
  it.each([
    ['#12ab34', '#12ab34'],
    ['  #A0B1C2 ', '#A0B1C2'],
    ['12ab34', null],
    ['#12ab', null],
    ['#12ab345', null],
    ['#12ag34', null],
  ])('the typed accent %j saves %j', (text, saved) => expect(typedAccent(text)).toBe(saved));

  it('reads the update status by the first matching condition', () => {
    expect(updateStatus(null).text).toBe('Ready (connect your update website URL below)');
    expect(updateStatus(updateCheck({ reachable: true }))).toEqual({ text: 'Up to date (SHA-256 verified)', tone: 'ok', dot: 'ready' });
    expect(updateStatus(updateCheck({ reachable: false }))).toEqual({
      text: 'Offline / update server unreachable',
      tone: 'offline',
      dot: 'ready',
    });
    const two = updateCheck({ updateAvailable: true, reachable: false, items: [{}, {}] as never });
    expect(updateStatus(two)).toEqual({ text: '2 update(s) ready to install', tone: 'pending', dot: 'needs' });
  });

  it('shows the installed companion versions, with defaults', () => {
    expect(visualsVersions(null)).toEqual({ current: '2.0.0', next: '1.0.0' });
    expect(visualsVersions(updateCheck({ installedMods: { '26.x': '1.2.0' } }))).toEqual({ current: '2.0.0', next: '1.2.0' });
  });

  it('keeps the active account after removing another, else takes the first remaining', () => {
    const a = account('a', 'Alpha');
    const c = account('c', 'Gamma');
    expect(activeAfterRemove([a, c], 'c')).toBe('c');
    expect(activeAfterRemove([a, c], 'b')).toBe('a');
    expect(activeAfterRemove([], 'b')).toBe('');
  });
});
