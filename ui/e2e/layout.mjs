// Browser tests of the layout at the smallest window (980 x 640), the window's own size (1220 x 760) and a common
// large one (1440 x 900): every screen and dialog fits the window, no button's label wraps, no text is crushed into
// a narrow column or broken inside a term, no text is cut beside empty room, title backings stay inside their column,
// dialog actions stay reachable, and geometry holds still when content arrives or a control changes.
import { join } from 'node:path';
import { accounts, healthy, instance, settings, upToDate } from './fixtures.mjs';
import { eventually, expect } from './lib.mjs';
import { withMockPage } from './screens.mjs';

export const SIZES = [
  { width: 980, height: 640 },
  { width: 1220, height: 760 },
  { width: 1440, height: 900 },
];

const hit = (id, title, projectType, patch = {}) => ({
  id,
  slug: id,
  title,
  description: `${title}: a longer description of the project that runs over more than one line of its card`,
  iconUrl: '',
  downloads: 12_345_678,
  followers: 0,
  categories: [],
  projectType,
  author: 'A Team With A Long Name',
  versions: [],
  ...patch,
});
const server = (id, name, address, description = '') => ({ id, name, address, description, tags: [] });

// An update of one item waits: the status card shows its longest line and both of its buttons.
export const oneUpdate = {
  ...upToDate,
  updateAvailable: true,
  items: [{ kind: 'launcher', target: 'launcher', displayName: 'Vorn Launcher', currentVersion: '1.1.0', newVersion: '1.2.0', fileName: '', url: '', parts: [], sha256: '', sizeBytes: 0 }],
};

/** Answers that give every screen and dialog something to show. */
export const fullData = (patch = {}) => ({
  ...healthy({
    // The servers a new data folder starts with, and more.
    servers: [
      server('srv-hypixel', 'Hypixel Network', 'mc.hypixel.net', 'Minigames, SkyBlock, BedWars & Duels'),
      server('srv-mccisland', 'MCC Island', 'play.mccisland.net', 'Official Noxcrew tournament minigames'),
      server('srv-hoplite', 'Hoplite Battle Royale', 'hoplite.gg', 'Competitive Minecraft Battle Royale & PvP'),
    ],
    // The selected instance has the companion on (the subtitle's hint, the switch on); the others show the switch
    // off and the companion profile button.
    instances: [
      instance('vorn-default', 'Vorn Default', { prepared: true, vornVisuals: true, lastPlayed: '2026-01-02T10:00:00+00:00' }),
      instance('inst-77aa88bb99', 'Snapshot Playground', { mcVersion: '26.1-snapshot-3' }),
      instance('inst-fa11b4c3d2', 'Fabulously Optimized', { icon: 'modrinth', source: 'modrinth', mcVersion: '1.21.4' }),
    ],
    // The Microsoft account with capes is active, so Wardrobe shows its cape actions.
    accounts: [accounts[0], { ...accounts[1], capes: [{ id: 'c-pan', name: 'Pan', url: '', active: true }] }, { ...accounts[0], id: 'offline-c3', username: 'Builder_With_Name', uuid: 'u3' }],
    settings: settings({ activeAccountId: accounts[1].id }),
    ...patch,
  }),
  get_minecraft_versions: {
    value: [
      { id: '26.1-snapshot-3', type: 'snapshot', url: '', releaseTime: '2026-01-20T10:00:00+00:00' },
      { id: '1.21.11', type: 'release', url: '', releaseTime: '2025-12-09T12:00:00+00:00' },
      { id: '1.21.10', type: 'release', url: '', releaseTime: '2025-10-07T09:00:00+00:00' },
    ],
  },
  get_loader_versions: { value: ['0.20.2', '0.20.1'] },
  modrinth_search: {
    value: { hits: ['Sodium', 'Iris Shaders', 'Lithium', 'Fabulously Optimized', 'Cobblemon'].map((t, i) => hit(`p${i}`, t, 'mod')), total: 5 },
  },
  list_java_runtimes: {
    value: [{ path: '/home/player/.local/share/Vorn/runtimes/jdk-21/bin/java', major: 21, versionText: '21.0.5', managed: true }],
  },
  get_instance_files: { value: [] },
  get_instance_worlds: { value: [] },
  check_updates: { value: oneUpdate },
  begin_ms_login: { value: { flowId: 'flow1', userCode: 'ABCD-1234', verificationUri: 'https://www.microsoft.com/link', interval: 5 } },
});

/**
 * Faults of the layout inside `scope` (a CSS selector, default the whole page), found in the page:
 * - an element that reaches past the window's edges, or past the content area or a dialog card that clips it;
 * - a button whose label runs over more than one line;
 * - a text of four words or more squeezed to about one or two words per line.
 */
export async function layoutFaults(page, scope = 'body') {
  return page.evaluate((scope) => {
    const faults = [];
    const root = document.querySelector(scope);
    if (!root) return [`no ${scope}`];
    const name = (el) => {
      const text = (el.innerText || el.getAttribute('aria-label') || '').trim().replace(/\s+/g, ' ').slice(0, 40);
      return `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''} "${text}"`;
    };
    const visible = (el) => {
      const s = getComputedStyle(el);
      return s.visibility !== 'hidden' && s.display !== 'none' && el.getClientRects().length > 0;
    };
    // The lines that these text nodes run over.
    const lines = (nodes) => {
      const range = document.createRange();
      const tops = new Set();
      for (const n of nodes) {
        if (!n.textContent.trim()) continue;
        range.selectNodeContents(n);
        for (const r of range.getClientRects()) if (r.width > 0.5) tops.add(Math.round(r.top / 4));
      }
      // Rects of one line can differ by a pixel or two (mixed fonts); group them.
      const sorted = [...tops].sort((a, b) => a - b);
      let count = 0;
      let last = -Infinity;
      for (const t of sorted) {
        if (t - last > 2) count++;
        last = t;
      }
      return count;
    };
    // The boxes that cut what reaches past them: the window, the content area and dialog cards.
    const clips = (el) => {
      const boxes = [{ left: 0, right: window.innerWidth, what: 'the window' }];
      const content = el.closest('.content-area');
      if (content) {
        const r = content.getBoundingClientRect();
        boxes.push({ left: r.left, right: r.right, what: 'the content area' });
      }
      const card = el.closest('.modal-card');
      if (card) {
        const r = card.getBoundingClientRect();
        boxes.push({ left: r.left, right: r.right, what: 'the dialog card' });
      }
      return boxes;
    };
    for (const el of root.querySelectorAll('*')) {
      if (!visible(el) || el.closest('svg, .bg-scene')) continue;
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      for (const box of clips(el))
        if (r.left < box.left - 0.5 || r.right > box.right + 0.5)
          faults.push(`${name(el)} spans ${Math.round(r.left)}..${Math.round(r.right)}, past ${box.what} (${Math.round(box.left)}..${Math.round(box.right)})`);
      const ownText = [...el.childNodes].filter((n) => n.nodeType === 3);
      // A label is one text of a button (a button may stack a name over a status line by design).
      if (el.closest('button, [role=button], .btn, .btn-sm') && ownText.some((n) => lines([n]) > 1))
        faults.push(`${name(el)} wraps a button's label`);
      const words = ownText.map((n) => n.textContent).join(' ').trim().split(/\s+/).filter(Boolean).length;
      if (words >= 4) {
        const n = lines(ownText);
        if (n > 1 && n >= words / 2) faults.push(`${name(el)} is crushed: ${words} words on ${n} lines, ${Math.round(r.width)} px wide`);
      }
      // A hyphenated term ("AES-256-GCM", "in-game") and a label with its version ("26.x: 1.0.0") stay on one
      // line; code, paths and fields may break anywhere.
      if (!el.closest('code, pre, input, textarea, .mono, .console-box, .data-dir')) {
        for (const n of ownText) {
          for (const m of n.textContent.matchAll(/[A-Za-z0-9][\w.]*(?:-[\w.]*[A-Za-z0-9])+|\S+: v?\d[\w.]*/g)) {
            const range = document.createRange();
            range.setStart(n, m.index);
            range.setEnd(n, m.index + m[0].length);
            const tops = new Set([...range.getClientRects()].filter((q) => q.width > 0.5).map((q) => Math.round(q.top / 4)));
            if (tops.size > 1) faults.push(`${name(el)} breaks "${m[0]}" over two lines`);
          }
        }
      }
      // A grid that leaves a track of its row empty gives that room to its cards before it cuts their texts.
      const grid = getComputedStyle(el);
      if (grid.display === 'grid' && !el.closest('.modal-card')) {
        const tracks = grid.gridTemplateColumns.split(' ').filter((t) => t.endsWith('px') && parseFloat(t) > 0);
        const items = [...el.children].filter(visible).length;
        const cut = [...el.querySelectorAll('*')].filter((c) => getComputedStyle(c).textOverflow === 'ellipsis' && c.scrollWidth > c.clientWidth + 1);
        if (items < tracks.length && cut.length)
          faults.push(`${name(el)} cuts ${name(cut[0])} while ${tracks.length - items} of its ${tracks.length} columns stay empty`);
      }
    }
    // A title's frosted backing lies inside its screen's column and the content area's visible box, with room
    // under its last line.
    for (const plate of root.querySelectorAll('.title-plate')) {
      if (!visible(plate)) continue;
      const p = plate.getBoundingClientRect();
      const column = plate.closest('.screen, .home').getBoundingClientRect();
      const content = plate.closest('.content-area');
      const c = content.getBoundingClientRect();
      const visibleRight = c.left + content.clientLeft + content.clientWidth;
      if (p.left < column.left - 0.5 || p.right > column.right + 0.5)
        faults.push(`${name(plate)} spans ${Math.round(p.left)}..${Math.round(p.right)}, outside its column (${Math.round(column.left)}..${Math.round(column.right)})`);
      if (p.left < c.left - 0.5 || p.right > visibleRight + 0.5)
        faults.push(`${name(plate)} spans ${Math.round(p.left)}..${Math.round(p.right)}, cut by the content area (${Math.round(c.left)}..${Math.round(visibleRight)})`);
      const range = document.createRange();
      range.selectNodeContents(plate);
      const textBottom = Math.max(...[...range.getClientRects()].map((q) => q.bottom));
      if (p.bottom - textBottom < 4) faults.push(`${name(plate)} ends ${Math.round(p.bottom - textBottom)} px under its text`);
    }
    return faults;
  }, scope);
}

/** The action buttons of the open dialog lie inside the window and inside the card's visible part. */
export async function dialogActionsFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    for (const card of document.querySelectorAll('.modal-card')) {
      const c = card.getBoundingClientRect();
      for (const b of card.querySelectorAll('.modal-footer button, .dialog-actions button')) {
        const r = b.getBoundingClientRect();
        if (r.bottom > Math.min(window.innerHeight, c.bottom) + 0.5 || r.top < Math.max(0, c.top) - 0.5)
          faults.push(`"${b.innerText.trim()}" at ${Math.round(r.top)}..${Math.round(r.bottom)}, card ${Math.round(c.top)}..${Math.round(c.bottom)}`);
      }
    }
    return faults;
  });
}

const box = async (locator) => {
  const b = await locator.boundingBox();
  return b && [b.x, b.y, b.width, b.height].map((v) => Math.round(v * 2) / 2);
};

export function layoutTests({ browser, serverUrl, screens }) {
  const withPage = (responses, options, body) => withMockPage(browser, serverUrl, responses, options, body);
  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const nav = (page, name) => page.locator('.nav-pill', { hasText: name }).click();
  const settingsSection = async (page, label) => {
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: label }).click();
  };
  const settled = (page, check) => eventually(check, 6000);
  // Faults are gathered over every screen of a size and reported together.
  let found = [];
  const noFaults = async (page, what, scope) => {
    for (const f of [...(await layoutFaults(page, scope)), ...(await dialogActionsFaults(page))]) found.push(`${what}: ${f}`);
  };

  const stillTest = {
    name: 'layout holds still: the scroll bar, the companion switch and Play, New Instance when the loader list arrives',
    run: () =>
      withPage(
        {
          ...fullData({ instances: [instance('vorn-default', 'Vorn Default', { prepared: true, vornVisuals: true })] }),
          check_updates: { value: upToDate },
          set_instance_vorn_visuals: { value: instance('vorn-default', 'Vorn Default', { prepared: true, vornVisuals: false }) },
        },
        { viewport: { width: 1220, height: 640 } },
        async (page) => {
          // A screen that scrolls and one that does not put their content at the same place.
          const content = page.getByTestId('content');
          const scrolls = () => content.evaluate((el) => el.scrollHeight > el.clientHeight);
          const across = async () => (await box(page.locator('.settings-cards'))).filter((_, i) => i % 2 === 0); // x and width
          await settingsSection(page, 'Account');
          await settled(page, async () => expect(await scrolls(), 'Account scrolls').toBe(true));
          const scrolling = await across();
          await settingsSection(page, 'Network');
          await settled(page, async () => expect(await scrolls(), 'Network does not scroll').toBe(false));
          expect(await across(), 'the Settings cards with and without a scroll bar').toEqual(scrolling);

          // Switching the companion off leaves the switch under the pointer and the buttons beside it in place.
          await nav(page, 'Home');
          const home = page.getByTestId('home');
          const companion = home.getByRole('switch', { name: /^Toggle Vorn Visuals mod/ });
          const parts = () => Promise.all([box(home.locator('.home-play')), box(companion.locator('.toggle-switch')), box(home.locator('.home-version'))]);
          await settled(page, async () => expect(await companion.getAttribute('aria-checked')).toBe('true'));
          const on = await parts();
          await page.evaluate(() => window.__hold('set_instance_vorn_visuals'));
          await companion.click();
          await settled(page, async () => expect(await companion.innerText()).toContain('Syncing...'));
          expect(await parts(), 'while syncing').toEqual(on);
          await page.evaluate(() => window.__release(0, window.__mockResponses.set_instance_vorn_visuals.value));
          await settled(page, async () => expect(await companion.getAttribute('aria-checked')).toBe('false'));
          expect(await parts(), 'switched off').toEqual(on);

          // New Instance keeps its size and place when the loader versions arrive.
          await page.evaluate(() => window.__hold('get_loader_versions'));
          await page.getByRole('button', { name: 'Create or import instance' }).click();
          const dialog = page.getByRole('dialog', { name: 'New Instance' });
          await settled(page, async () => expect(await page.evaluate(() => window.__held.length)).toBe(1));
          const waiting = await box(dialog);
          await page.evaluate(() => window.__release(0, ['0.20.2', '0.20.1']));
          await settled(page, async () => expect(await dialog.getByLabel('Loader Version', { exact: true }).count()).toBe(1));
          expect(await box(dialog), 'New Instance when the loader list arrived').toEqual(waiting);
        },
      ),
  };

  return [stillTest, ...SIZES.map((size) => {
    const tag = `${size.width}x${size.height}`;
    return {
      name: `layout at ${size.width} x ${size.height}: every screen and dialog fits, no button label wraps, no text is crushed`,
      run: async () => {
        found = [];
        await withPage(fullData(), { viewport: size }, async (page) => {
          // The update found at start-up opens its dialog; the status card shows it later.
          const update = page.getByRole('dialog', { name: 'Vorn Update Available' });
          await settled(page, async () => expect(await update.count()).toBe(1));
          await update.getByRole('button', { name: 'Later' }).click();
          await settled(page, async () => expect(await update.count()).toBe(0));
          const views = [
            ['Home', async () => settled(page, async () => expect(await page.getByTestId('home').locator('.home-visuals-hint').count()).toBe(1))],
            ['Modpacks', async () => settled(page, async () => expect(await page.locator('.pack-card').count() > 0).toBe(true))],
            ['Mods', async () => settled(page, async () => expect(await page.getByTestId('mod-hits').getByRole('article').count()).toBe(5))],
            ['Servers', async () => settled(page, async () => expect(await page.getByTestId('server-list').locator('h3').count()).toBe(3))],
            ['Wardrobe', async () => settled(page, async () => expect(await page.getByTestId('skin-preview').getAttribute('data-drawn')).toBeTruthy())],
            ['Versions', async () => settled(page, async () => expect(await page.getByTestId('version-row').count() > 0).toBe(true))],
            ['Patch notes', async () => settled(page, async () => expect(await page.getByRole('article').count() > 0).toBe(true))],
          ];
          for (const [pill, ready] of views) {
            await nav(page, pill);
            await ready();
            await noFaults(page, `${pill} at ${tag}`);
            await shot(page, `layout-${tag}-${pill.toLowerCase().replace(' ', '-')}`);
            if (pill === 'Home') {
              // The companion switched off, and the companion profile of an older version.
              for (const name of ['Snapshot Playground', 'Fabulously Optimized']) {
                await page.locator('.instance-card', { hasText: name }).click();
                await settled(page, async () => expect(await page.getByTestId('home').locator('h1').innerText()).toBe(name));
                await noFaults(page, `Home of ${name} at ${tag}`);
              }
              await page.locator('.instance-card', { hasText: 'Vorn Default' }).click();
            }
            if (pill === 'Mods') {
              // The search cards keep a text column of a sane width.
              const columns = await page.getByTestId('mod-hits').locator('.mod-card-text').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().width));
              for (const w of columns) if (w < 200) found.push(`Mods at ${tag}: a card's text column is ${Math.round(w)} px wide`);
            }
          }

          await nav(page, 'Modpacks');
          await page.getByRole('button', { name: 'Discover', exact: false }).first().click();
          await settled(page, async () => expect(await page.getByTestId('modpack-hits').getByRole('article').count()).toBe(5));
          await noFaults(page, `Modpacks discover at ${tag}`);
          await shot(page, `layout-${tag}-modpacks-discover`);

          for (const section of ['Account', 'Updates', 'Launcher', 'Network', 'Game & Java', 'About']) {
            await settingsSection(page, section);
            if (section === 'Game & Java') await settled(page, async () => expect(await page.getByText('Vorn Managed').count()).toBe(1));
            await noFaults(page, `Settings ${section} at ${tag}`);
            await shot(page, `layout-${tag}-settings-${section.toLowerCase().replace(/\W+/g, '-')}`);
          }

          await page.getByRole('button', { name: 'Create or import instance' }).click();
          const created = page.getByRole('dialog', { name: 'New Instance' });
          await settled(page, async () => expect(await created.getByLabel('Loader Version', { exact: true }).count()).toBe(1));
          await noFaults(page, `New Instance at ${tag}`);
          await shot(page, `layout-${tag}-new-instance`);
          // The drop-downs are as tall as the text field; an open list lies inside the window, over the dialog.
          const heights = await created.locator('.glass-input, .select-button').evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().height)));
          if (new Set(heights).size !== 1) found.push(`New Instance at ${tag}: field heights ${heights.join(', ')}`);
          await created.getByLabel('Loader Version', { exact: true }).click();
          const list = page.getByRole('listbox');
          const shown = await list.evaluate((el) => {
            const r = el.getBoundingClientRect();
            const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return r.top >= 0 && r.bottom <= window.innerHeight && r.left >= 0 && r.right <= window.innerWidth && el.contains(top);
          });
          if (!shown) found.push(`New Instance at ${tag}: the open list is cut or covered`);
          await shot(page, `layout-${tag}-new-instance-list`);
          await page.keyboard.press('Escape');
          await created.getByRole('button', { name: 'Cancel' }).click();

          await nav(page, 'Home');
          await page.getByTestId('home').getByRole('button', { name: 'Instance settings' }).click();
          const edited = page.getByRole('dialog', { name: 'Instance Settings' });
          await noFaults(page, `Instance Settings at ${tag}`);
          await shot(page, `layout-${tag}-instance-settings`);
          await edited.getByRole('button', { name: 'Cancel' }).click();

          await page.evaluate(() => window.__hold('poll_ms_login'));
          await page.getByTestId('account-pill').click();
          await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
          const signIn = page.getByRole('dialog', { name: 'Sign in with Microsoft' });
          await settled(page, async () => expect(await signIn.locator('.user-code').innerText()).toBe('ABCD-1234'));
          await noFaults(page, `sign-in at ${tag}`);
          await shot(page, `layout-${tag}-sign-in`);
        });

        const item = (displayName, kind = 'mod') => ({
          kind, target: '1.21.11', displayName, currentVersion: '2.0.0', newVersion: '2.1.0', fileName: 'x.jar', url: '', parts: [], sha256: '', sizeBytes: 1_572_864,
        });
        const check = {
          ...upToDate,
          updateAvailable: true,
          mandatory: true,
          items: [item('Vorn Visuals 1.21.11'), item('Vorn Visuals 26.x'), item('Vorn Launcher', 'launcher')],
          releaseNotes: ['Faster chunk loading on large worlds', 'New capes', 'A steadier console'],
        };
        await withPage({ ...fullData(), check_updates: { value: check } }, { viewport: size }, async (page) => {
          await settled(page, async () => expect(await page.getByRole('dialog', { name: 'Vorn Update Required' }).count()).toBe(1));
          await noFaults(page, `update dialog at ${tag}`);
          await shot(page, `layout-${tag}-update`);
        });
        expect(found.join('\n'), `layout faults at ${tag}`).toBe('');
      },
    };
  })];
}
