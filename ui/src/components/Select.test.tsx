import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Select } from './Select';

const LOADERS = [
  { value: 'fabric', label: 'Fabric' },
  { value: 'vanilla', label: 'Vanilla' },
  { value: 'quilt', label: 'Quilt' },
  { value: 'neoforge', label: 'NeoForge' },
  { value: 'forge', label: 'Forge' },
];

function Harness({ initial = 'fabric', onChange = () => {} }: { initial?: string; onChange?: (v: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <label htmlFor="loader">Mod Loader</label>
      <Select
        id="loader"
        value={value}
        choices={LOADERS}
        onChange={(v) => {
          onChange(v);
          setValue(v);
        }}
      />
    </>
  );
}

const box = () => screen.getByRole('combobox', { name: 'Mod Loader' });
const list = () => screen.queryByRole('listbox');
const key = (k: string) => fireEvent.keyDown(box(), { key: k });
const activeOption = () => {
  const id = box().getAttribute('aria-activedescendant');
  return id ? document.getElementById(id)?.textContent : null;
};

afterEach(cleanup);

describe('Select', () => {
  it('opens with the current entry active, moves with the keys and picks with Enter', () => {
    const changed = vi.fn();
    render(<Harness initial="vanilla" onChange={changed} />);
    expect(box().getAttribute('aria-expanded')).toBe('false');
    expect(box().textContent).toBe('Vanilla');

    const steps: [string, string][] = [
      ['ArrowDown', 'Vanilla'], // opens on the current entry
      ['ArrowDown', 'Quilt'],
      ['End', 'Forge'],
      ['ArrowDown', 'Forge'], // stays at the end
      ['Home', 'Fabric'],
      ['ArrowUp', 'Fabric'],
    ];
    for (const [k, expected] of steps) {
      key(k);
      expect(activeOption(), k).toBe(expected);
    }
    expect(box().getAttribute('aria-expanded')).toBe('true');
    expect(list()?.querySelector('[aria-selected="true"]')?.textContent).toBe('Vanilla');

    key('ArrowDown');
    key('ArrowDown');
    key('Enter');
    expect(list()).toBeNull();
    expect(changed).toHaveBeenCalledWith('quilt');
    expect(box().getAttribute('data-value')).toBe('quilt');
    expect(box().textContent).toBe('Quilt');
  });

  it('Escape closes without a change and is not passed on; Space opens and picks', () => {
    const changed = vi.fn();
    const outer = vi.fn();
    render(
      <div onKeyDown={(e) => outer(e.key)}>
        <Harness onChange={changed} />
      </div>,
    );
    key(' ');
    expect(list()).not.toBeNull();
    key('ArrowDown');
    key('Escape');
    expect(list()).toBeNull();
    expect(changed).not.toHaveBeenCalled();
    expect(outer).not.toHaveBeenCalledWith('Escape');
    // Escape while closed belongs to whoever holds the control (a dialog).
    key('Escape');
    expect(outer).toHaveBeenCalledWith('Escape');

    key(' ');
    key('End');
    key(' ');
    expect(changed).toHaveBeenCalledWith('forge');
  });

  it('type-ahead moves to the next entry that begins with the typed letters', () => {
    vi.useFakeTimers();
    try {
      render(<Harness />);
      key('f');
      expect(activeOption()).toBe('Forge'); // the next after the current Fabric
      act(() => vi.advanceTimersByTime(1000));
      key('n');
      expect(activeOption()).toBe('NeoForge');
      act(() => vi.advanceTimersByTime(1000));
      key('f');
      key('a');
      expect(activeOption()).toBe('Fabric');
    } finally {
      vi.useRealTimers();
    }
  });

  it('the mouse picks an entry; a click outside only closes the list; the list lives outside the control', () => {
    const changed = vi.fn();
    const beneath = vi.fn();
    const { container } = render(
      <>
        <Harness onChange={changed} />
        <button type="button" onClick={beneath}>
          Beneath
        </button>
      </>,
    );
    fireEvent.click(box());
    expect(container.contains(list())).toBe(false);
    expect(box().getAttribute('aria-controls')).toBe(list()?.id);
    fireEvent.click(screen.getByRole('option', { name: 'NeoForge' }));
    expect(changed).toHaveBeenCalledWith('neoforge');
    expect(list()).toBeNull();

    // The click that closes the list does not reach what lies beneath; the next one does.
    const other = screen.getByRole('button', { name: 'Beneath' });
    fireEvent.click(box());
    fireEvent.mouseDown(other);
    fireEvent.click(other);
    expect(list()).toBeNull();
    expect(beneath).not.toHaveBeenCalled();
    fireEvent.mouseDown(other);
    fireEvent.click(other);
    expect(beneath).toHaveBeenCalledTimes(1);
    expect(changed).toHaveBeenCalledTimes(1);
  });
});
