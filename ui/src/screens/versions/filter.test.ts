import { describe, expect, it } from 'vitest';
import type { GameVersionEntry } from '../../types';
import { filterVersions } from './filter';

const v = (id: string, type: string): GameVersionEntry => ({ id, type, url: '', releaseTime: '' });

describe('version rows', () => {
  const list = [v('26.1-snapshot-3', 'snapshot'), v('1.21.11', 'release'), v('b1.7.3', 'old_beta'), v('1.21.4', 'release'), v('1.20.1', 'release')];
  const ids = (rows: GameVersionEntry[]) => rows.map((r) => r.id);

  it('filters by type, keeping other types for "all" only, in list order', () => {
    expect(ids(filterVersions(list, 'release', ''))).toEqual(['1.21.11', '1.21.4', '1.20.1']);
    expect(ids(filterVersions(list, 'snapshot', ''))).toEqual(['26.1-snapshot-3']);
    expect(ids(filterVersions(list, 'all', ''))).toEqual(list.map((e) => e.id));
  });

  it('matches the id text without regard to case, after the type', () => {
    expect(ids(filterVersions(list, 'release', '1.21'))).toEqual(['1.21.11', '1.21.4']);
    expect(ids(filterVersions(list, 'all', 'SNAPSHOT'))).toEqual(['26.1-snapshot-3']);
    expect(ids(filterVersions(list, 'snapshot', '1.21'))).toEqual([]);
  });

  it('shows at most 60 rows, the first that pass', () => {
    const many = Array.from({ length: 700 }, (_, i) => v(`1.${i}`, i % 2 ? 'snapshot' : 'release'));
    const rows = filterVersions(many, 'release', '');
    expect(rows.length).toBe(60);
    expect(rows[0].id).toBe('1.0');
    expect(rows[59].id).toBe('1.118');
  });
});
