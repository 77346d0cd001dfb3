import { useCallback, useEffect, useRef, useState } from 'react';
import type { CommandClient } from '../../api/client';
import { errorText } from '../../bridge';
import type { ModrinthSearchHit, ModrinthSearchQuery, ToastKind } from '../../types';

/**
 * Modrinth searches of a screen. Searches may overlap; only the answer of the newest one fills the grid
 * and ends the busy state. A failure keeps the hits and shows its text.
 */
export function useSearch(client: CommandClient, notify: (message: string, kind?: ToastKind) => void) {
  const [hits, setHits] = useState<ModrinthSearchHit[]>([]);
  const [searching, setSearching] = useState(false);
  const latest = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const search = useCallback(
    async (query: ModrinthSearchQuery) => {
      const ticket = ++latest.current;
      setSearching(true);
      try {
        const answer = await client.modrinthSearch(query);
        if (alive.current && ticket === latest.current) setHits(answer.hits);
      } catch (reason) {
        if (alive.current && ticket === latest.current) notify(errorText(reason), 'error');
      } finally {
        if (alive.current && ticket === latest.current) setSearching(false);
      }
    },
    [client, notify],
  );

  return { hits, searching, search };
}

/** Runs an action for one item at a time, remembering which one runs. */
export function useOneAtATime<T>() {
  const [running, setRunning] = useState<T | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const run = useCallback(async (key: T, body: () => Promise<void>) => {
    setRunning(key);
    try {
      await body();
    } finally {
      if (alive.current) setRunning(null);
    }
  }, []);
  return { running, run, alive };
}
