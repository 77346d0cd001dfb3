import { describe, expect, it } from 'vitest';
import { account, updateCheck } from '../../test/fixtures';
import { activeAfterRemove, releaseStatus, typedAccent, updateStatus, visualsVersions } from './rules';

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

  // Beside the release, "Up to date" only when the last check answered with nothing to install.
  it.each([
    ['no check yet', null, false, 'Not checked for updates yet', 'needs'],
    ['a first check running', null, true, 'Checking for updates...', 'running'],
    ['nothing to install', updateCheck({ reachable: true }), false, 'Up to date', 'ready'],
    ['a new check running', updateCheck({ reachable: true }), true, 'Checking for updates...', 'running'],
    ['an unreachable feed', updateCheck({ reachable: false }), false, 'Offline / update server unreachable', 'needs'],
    ['updates found', updateCheck({ updateAvailable: true, items: [{}] as never }), false, '1 update(s) ready to install', 'needs'],
    ['updates found, checking again', updateCheck({ updateAvailable: true, items: [{}] as never }), true, '1 update(s) ready to install', 'needs'],
  ] as const)('the release status with %s reads %j', (_, check, checking, text, dot) => {
    expect(releaseStatus(check, checking)).toMatchObject({ text, dot });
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
