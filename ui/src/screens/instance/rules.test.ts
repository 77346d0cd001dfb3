import { describe, expect, it } from 'vitest';
import type { GameVersionEntry } from '../../types';
import { FIXED_VERSIONS, JVM_PRESETS, keptVersion, memoryText, versionChoices, withValue } from './rules';

const v = (id: string, type = 'release'): GameVersionEntry => ({ id, type, url: '', releaseTime: '' });

describe('instance dialog choices', () => {
  it('offers the first 45 releases, or the fixed six while none is known', () => {
    const many = Array.from({ length: 60 }, (_, i) => v(`1.${60 - i}`));
    expect(versionChoices([v('26w01a', 'snapshot'), ...many], true)).toEqual(many.slice(0, 45).map((x) => x.id));
    expect(versionChoices([v('26w01a', 'snapshot')], true)).toEqual(FIXED_VERSIONS);
    expect(versionChoices([], false)).toEqual([]);
  });

  it('shows a value that is none of the entries as its own first entry', () => {
    expect(withValue(JVM_PRESETS, 'velgar')).toBe(JVM_PRESETS);
    expect(withValue(JVM_PRESETS, 'shenandoah').map((c) => c.value)).toEqual(['shenandoah', 'velgar', 'zgc', 'default', 'low']);
  });

  it('keeps the chosen version while the list has it, else takes the first release', () => {
    expect(keptVersion('1.21.11', [])).toBe('1.21.11');
    expect(keptVersion('1.21.11', [v('26w01a', 'snapshot')])).toBe('1.21.11');
    expect(keptVersion('1.21.11', [v('26w01a', 'snapshot'), v('1.21.11'), v('1.21.10')])).toBe('1.21.11');
    expect(keptVersion('26w01a', [v('26w01a', 'snapshot'), v('1.21.11')])).toBe('26w01a');
    expect(keptVersion('1.21.11', [v('26w01a', 'snapshot'), v('1.21.10')])).toBe('1.21.10');
  });

  it.each([
    [4096, '4.0 GB (4096 MB)'],
    [1024, '1.0 GB (1024 MB)'],
    [6656, '6.5 GB (6656 MB)'],
  ])('memory %s reads %s', (mb, text) => expect(memoryText(mb)).toBe(text));
});
