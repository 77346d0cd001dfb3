import { describe, expect, it } from 'vitest';
import type { LaunchProgressPayload } from '../../types';
import { barWidth, formatSize, isCompanionCapable, isPreparing, loaderText, stepPosition, stepStates } from './rules';

const at = (step: string, progress = 40): LaunchProgressPayload => ({ instanceId: 'a', step, progress, detail: '', subDetail: '' });

describe('Home rules', () => {
  it.each([
    ['1.21.11', true],
    ['26.1', true],
    ['26w14a', true],
    ['27', true],
    ['1.21.10', false],
    ['1.20.1', false],
    ['1.21.110', false],
    ['25.9', false],
    ['', false],
    ['snapshot', false],
  ])('companion-capable %j: %s', (version, capable) => expect(isCompanionCapable(version)).toBe(capable));

  it('places the launch steps', () => {
    expect(stepPosition(null)).toBeNull();
    expect(stepPosition(at('error'))).toBeNull();
    expect(stepPosition(at('unknown'))).toBeNull();
    expect(stepStates(at('game_files'))).toEqual(['active', 'pending', 'pending', 'pending']);
    expect(stepStates(at('launch'))).toEqual(['done', 'done', 'done', 'active']);
    expect(stepStates(at('running'))).toEqual(['done', 'done', 'done', 'done']);
    expect(stepStates(at('error'))).toEqual(['pending', 'pending', 'pending', 'pending']);
  });

  it('is preparing only while a record is on its way and the game does not run', () => {
    expect(isPreparing(at('java'), false)).toBe(true);
    expect(isPreparing(at('java'), true)).toBe(false);
    expect(isPreparing(at('running'), false)).toBe(false);
    expect(isPreparing(at('error'), false)).toBe(false);
    expect(isPreparing(null, false)).toBe(false);
  });

  it.each([
    [0, 3],
    [1, 3],
    [3, 3],
    [57, 57],
    [140, 100],
    [-5, 3],
    [Number.NaN, 3],
  ])('bar of %s%% is %s%% wide', (progress, width) => expect(barWidth(progress)).toBe(width));

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 104858, '5.1 MB'],
  ])('size %s is %s', (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it('writes the version button value', () => {
    expect(loaderText({ mcVersion: '1.21.11', loader: 'fabric', loaderVersion: '0.20.1' })).toBe('1.21.11 \u00b7 Fabric 0.20.1');
    expect(loaderText({ mcVersion: '1.8.9', loader: 'vanilla', loaderVersion: '' })).toBe('1.8.9 \u00b7 Vanilla');
  });
});
