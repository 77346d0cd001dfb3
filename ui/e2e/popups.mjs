// Browser tests of the page's pop-ups, the drop-down lists and the menus: where they stay while their box
// scrolls, what shows through them, how the item under the keyboard is marked, and their keyboard use.
import { join } from 'node:path';
import utils from 'playwright-core/lib/utilsBundle';
import { healthy, instance, settings } from './fixtures.mjs';
import { contrast, showThrough } from './contrast.mjs';
import { withMockPage } from './screens.mjs';
import { VIEWPORT, eventually, expect } from './lib.mjs';

const { PNG } = utils;
const SMALL = { width: 980, height: 640 };

const hits = Array.from({ length: 12 }, (_, i) => ({
  id: `pack-${i}`,
  slug: `pack-${i}`,
  title: `Pack ${i}`,
  description: 'A modpack with a description long enough to wrap onto a second line of its card.',
  iconUrl: '',
  downloads: 1000 + i,
  followers: 0,
  categories: [],
  projectType: 'modpack',
  author: 'Team',
  versions: [],
}));
const releases = Array.from({ length: 30 }, (_, i) => ({ id: `1.21.${30 - i}`, type: 'release', url: '', releaseTime: '' }));
const manyInstances = Array.from({ length: 14 }, (_, i) => instance(`inst-${i}`, `World ${i}`));
const manyAccounts = Array.from({ length: 13 }, (_, i) => ({
  id: i === 0 ? 'offline-a1b2c3d4' : `acc-${i}`,
  username: `Player_${i}`,
  uuid: `u${i}`,
  type: i % 2 ? 'microsoft' : 'offline',
  tokenStatus: i % 2 ? 'valid' : 'offline',
  skinUrl: '',
  capeUrl: '',
  capes: [],
}));

/** The scroll positions of the page and of every box in it that can scroll, the pop-ups left out. */
const scrollPositions = (page) =>
  page.evaluate(() =>
    [document.scrollingElement, ...document.querySelectorAll('body *')]
      .filter((e) => !e.closest('[role=menu], [role=listbox]') && (e === document.scrollingElement || e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth))
      .map((e) => `${e.tagName}.${e.className}: ${e.scrollTop},${e.scrollLeft}`),
  );

/**
 * What is wrong with an open menu: an item outside the window, or not the element a click at its centre hits
 * (each item of a menu that scrolls inside itself is scrolled to first, as the wheel would); the item under the
 * keyboard not wholly shown.
 */
const unreachable = (menu) =>
  menu.evaluate((m) => {
    const out = [];
    const shown = (r, box) => r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && r.left >= box.left - 1 && r.right <= box.right + 1;
    const window = { top: 0, left: 0, bottom: innerHeight, right: innerWidth };
    const focused = document.activeElement;
    if (m.contains(focused) && focused !== m) {
      const r = focused.getBoundingClientRect();
      const c = m.getBoundingClientRect();
      const inside = { top: c.top + m.clientTop, bottom: c.top + m.clientTop + m.clientHeight, left: c.left, right: c.right };
      if (!shown(r, window) || !shown(r, inside)) out.push(`the keyboard's item "${focused.innerText.trim()}" is not in view`);
    }
    for (const item of m.querySelectorAll('[role=menuitem]')) {
      if (item.offsetTop < m.scrollTop || item.offsetTop + item.offsetHeight > m.scrollTop + m.clientHeight) m.scrollTop = item.offsetTop;
      const r = item.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!shown(r, window) || !hit || !item.contains(hit))
        out.push(`"${item.innerText.trim()}" at ${Math.round(r.top)}..${Math.round(r.bottom)} of ${innerHeight}, a click hits ${hit?.className}`);
    }
    return out;
  });

/** The pop-up a button opens (a list or a menu), found through the button's aria-controls. */
const popupOf = async (button) => button.page().locator(`[id="${await button.getAttribute('aria-controls')}"]`);

/** Where the button and its pop-up are, against the visible top and bottom of the box that scrolls them. */
const where = async (button, box, popup) =>
  button.evaluate(
    (b, [box, popup]) => {
      const r = b.getBoundingClientRect();
      const c = box.getBoundingClientRect();
      const p = popup?.getBoundingClientRect();
      const top = c.top + box.clientTop;
      return { top: r.top - top, bottom: r.bottom - top, height: box.clientHeight, popup: p && { top: p.top - top, bottom: p.bottom - top } };
    },
    [await box.elementHandle(), popup && (await popup.count()) ? await popup.elementHandle() : null],
  );

/** Scrolls `box` so that the button's top lies `offset` px below the box's visible top. */
async function bringTo(button, box, offset) {
  const { top } = await where(button, box);
  await box.evaluate((el, by) => (el.scrollTop += by), top - offset);
  await eventually(async () => expect(Math.round((await where(button, box)).top)).toBe(offset));
}

/** Pixels of `item` (within the picture of the pop-up) that stand out from the pop-up's fill at 3:1 or more. */
function marked(shot, origin, item, fill) {
  let count = 0;
  for (let y = Math.ceil(item.y - origin.y); y < Math.floor(item.y + item.height - origin.y); y++)
    for (let x = Math.ceil(item.x - origin.x); x < Math.floor(item.x + item.width - origin.x); x++) {
      const i = (y * shot.width + x) * 4;
      if (contrast([shot.data[i], shot.data[i + 1], shot.data[i + 2]], fill) >= 3) count++;
    }
  return count;
}

export function popupTests({ browser, serverUrl, screens }) {
  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const focused = (page) =>
    page.evaluate(() => {
      const e = document.activeElement;
      return e.getAttribute('aria-label') || e.dataset.testid || e.dataset.instanceId || e.innerText.trim().split('\n')[0];
    });

  // Each pop-up whose button a box can scroll away: the page at the smallest window, a dialog that
  // scrolls, the sidebar's list of instances.
  const scrolled = [
    {
      name: 'the loader list of Modpacks > Discover',
      viewport: SMALL,
      responses: { ...healthy(), modrinth_search: { value: { hits, total: hits.length } } },
      go: async (page) => {
        await page.locator('.nav-pill', { hasText: 'Modpacks' }).click();
        await page.getByRole('button', { name: 'Discover Modrinth' }).click();
        await eventually(async () => expect(await page.getByTestId('modpack-hits').getByRole('article').count()).toBe(hits.length));
        return { box: page.getByTestId('content'), button: page.getByRole('combobox', { name: 'Loader' }) };
      },
    },
    {
      name: 'the loader list of a dialog whose card scrolls',
      // Shorter than any window, so the card scrolls.
      viewport: { width: 980, height: 360 },
      responses: healthy(),
      go: async (page) => {
        await page.getByRole('button', { name: 'Create or import instance' }).click();
        const dialog = page.getByRole('dialog', { name: 'New Instance' });
        await eventually(async () => expect(await dialog.count()).toBe(1));
        return { box: page.locator('.modal-card'), button: dialog.getByRole('combobox', { name: 'Mod Loader' }) };
      },
    },
    {
      name: 'the instance menu of the sidebar',
      viewport: SMALL,
      responses: healthy({ instances: manyInstances }),
      go: async (page) => {
        await eventually(async () => expect(await page.locator('.instance-card').count()).toBe(manyInstances.length));
        return { box: page.locator('.instance-list'), button: page.getByRole('button', { name: 'Actions for World 5', exact: true }) };
      },
    },
  ];

  return [
    {
      name: 'menus open where they fit: with many instances and accounts every item of the last card\'s menu and of the account menu can be seen and clicked, by mouse and keyboard, and the page never scrolls',
      run: async () => {
        for (const viewport of [SMALL, VIEWPORT])
          for (const appearance of ['dark', 'light']) {
            const responses = healthy({ instances: manyInstances, accounts: manyAccounts, settings: settings({ appearance }) });
            await withMockPage(browser, serverUrl, responses, { viewport }, async (page) => {
              const at = `${viewport.width}x${viewport.height} ${appearance}`;
              await eventually(async () => expect(await page.locator('.instance-card').count()).toBe(manyInstances.length));
              const list = page.locator('.instance-list');
              await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
              await eventually(async () => expect(await list.evaluate((el) => el.scrollTop + el.clientHeight >= el.scrollHeight - 1)).toBe(true));
              const last = manyInstances.at(-1).name;
              const menus = [
                { name: 'instance', button: page.getByRole('button', { name: `Actions for ${last}`, exact: true }), menu: page.getByRole('menu', { name: `${last} actions` }) },
                { name: 'account', button: page.getByTestId('account-pill'), menu: page.getByRole('menu', { name: 'Accounts' }) },
              ];
              const before = await scrollPositions(page);
              for (const m of menus) {
                // By mouse; by keyboard onto the last item with ArrowUp, and with Enter then End.
                for (const how of [['click'], ['ArrowUp'], ['Enter', 'End']]) {
                  const what = `${at}, ${m.name} menu by ${how.join('+')}`;
                  if (how[0] === 'click') await m.button.click();
                  else {
                    await m.button.evaluate((b) => b.focus({ preventScroll: true }));
                    for (const key of how) await page.keyboard.press(key);
                  }
                  await eventually(async () => expect(await m.menu.evaluate((e) => getComputedStyle(e).visibility), what).toBe('visible'));
                  if (how[0] !== 'click') {
                    const items = await m.menu.getByRole('menuitem').allInnerTexts();
                    await eventually(async () => expect(await page.evaluate(() => document.activeElement.innerText.trim()), what).toBe(items.at(-1).trim()));
                  }
                  expect(await scrollPositions(page), `${what}: the page scrolled`).toEqual(before);
                  if (how[0] === 'click' && m.name === 'instance') await shot(page, `instance-menu-last-card-${at.replace(' ', '-')}`);
                  if (how[0] === 'click' && m.name === 'account') await shot(page, `account-menu-many-${at.replace(' ', '-')}`);
                  expect(await unreachable(m.menu), what).toEqual([]);
                  await page.keyboard.press('Escape');
                  await eventually(async () => expect(await m.menu.count(), `${what}: Escape`).toBe(0));
                }
              }
              // A click at an item's centre does its work: the last card's Settings.
              await menus[0].button.click();
              const settingsItem = menus[0].menu.getByRole('menuitem', { name: 'Settings' });
              const box = await settingsItem.boundingBox();
              await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
              await eventually(async () => expect(await page.getByRole('dialog', { name: 'Instance Settings' }).count(), at).toBe(1));
            });
          }
      },
    },
    {
      name: 'pop-ups follow their button while it is in view, close once it scrolls away, never hang over the page around it',
      run: async () => {
        for (const c of scrolled) {
          await withMockPage(browser, serverUrl, c.responses, { viewport: c.viewport }, async (page) => {
            const { box, button } = await c.go(page);
            const attached = async () => {
              const w = await where(button, box, await popupOf(button));
              const gap = w.popup.top >= w.bottom ? w.popup.top - w.bottom : w.top - w.popup.bottom;
              expect(gap >= 0 && gap <= 24, `${c.name}: ${JSON.stringify(w)}`).toBe(true);
              expect(w.popup.top >= 0, `${c.name} below the top of its box: ${JSON.stringify(w)}`).toBe(true);
            };
            await bringTo(button, box, 40);
            await button.click();
            await eventually(async () => expect(await button.getAttribute('aria-expanded')).toBe('true'));
            await attached();
            // A little scrolling: the pop-up moves with its button.
            await box.evaluate((el) => (el.scrollTop += 20));
            await eventually(async () => expect(Math.round((await where(button, box)).top)).toBe(20));
            await eventually(attached);
            // Its button leaves the view: the pop-up closes.
            await box.evaluate((el) => (el.scrollTop += 30));
            await eventually(async () => expect(await button.getAttribute('aria-expanded')).toBe('false'), 2000);
            expect(await page.locator('[role=listbox], [role=menu]').count(), c.name).toBe(0);
            // Opened from a button partly scrolled away, it brings the button into view and stays open.
            const b = await button.boundingBox();
            await page.mouse.click(b.x + 8, b.y + b.height - 4);
            await eventually(async () => expect((await where(button, box)).top >= -1, `${c.name}: ${JSON.stringify(await where(button, box))} ${await button.getAttribute("aria-expanded")}`).toBe(true));
            expect(await button.getAttribute('aria-expanded'), c.name).toBe('true');
            await eventually(attached);
          });
        }
      },
    },
    {
      name: 'a card\'s menu button cut by the list\'s edge opens its menu at once by a click on its visible part or by Enter, whatever menu is open',
      run: async () => {
        const responses = healthy({ instances: manyInstances });
        // The target card's button is cut in half by the list's top or bottom edge; before the click nothing
        // else is open, another card's menu (a whole card some rows away), or the account menu. The button is
        // also reached by the keyboard without scrolling (as assistive tools move the focus) and Enter pressed.
        const edges = [
          { edge: 'bottom', target: 9, other: 6 },
          { edge: 'top', target: 4, other: 7 },
        ];
        const before = [
          { open: 'no menu' },
          { open: "another card's menu", menu: (page, other) => page.getByRole('button', { name: `Actions for ${other.name}`, exact: true }) },
          { open: "another card's menu", by: 'Enter', menu: (page, other) => page.getByRole('button', { name: `Actions for ${other.name}`, exact: true }) },
          { open: 'the account menu', menu: (page) => page.getByTestId('account-pill') },
        ];
        for (const { edge, target: t, other: o } of edges)
          for (const b of before)
            await withMockPage(browser, serverUrl, responses, { viewport: SMALL }, async (page) => {
              const what = `${edge} edge, ${b.open} open, by ${b.by ?? 'click'}`;
              await eventually(async () => expect(await page.locator('.instance-card').count()).toBe(manyInstances.length));
              const box = page.locator('.instance-list');
              const target = manyInstances[t];
              const other = manyInstances[o];
              const button = page.getByRole('button', { name: `Actions for ${target.name}`, exact: true });
              const height = (await button.boundingBox()).height;
              const viewHeight = await box.evaluate((el) => el.clientHeight);
              await bringTo(button, box, edge === 'bottom' ? viewHeight - height / 2 : -height / 2);
              const opener = b.menu?.(page, other);
              if (opener) {
                await opener.click();
                await eventually(async () => expect(await opener.getAttribute('aria-expanded'), what).toBe('true'));
              }
              if (b.by === 'Enter') {
                await button.evaluate((e) => e.focus({ preventScroll: true }));
                await page.keyboard.press('Enter');
              } else {
                // The visible half of the cut button.
                const r = await button.boundingBox();
                await page.mouse.click(r.x + r.width / 2, edge === 'bottom' ? r.y + 4 : r.y + r.height - 4);
              }
              await eventually(async () => expect(await button.getAttribute('aria-expanded'), what).toBe('true'));
              // Its button brought into view, the menu by it as the rule places it.
              const menu = page.getByRole('menu', { name: `${target.name} actions` });
              await eventually(async () => {
                const w = await where(button, box, menu);
                expect(w.top >= -1 && w.bottom <= w.height + 1, `${what}: the button in view ${JSON.stringify(w)}`).toBe(true);
                const gap = w.popup.top >= w.bottom ? w.popup.top - w.bottom : w.top - w.popup.bottom;
                expect(gap >= 0 && gap <= 24, `${what}: the menu by its card ${JSON.stringify(w)}`).toBe(true);
                expect(await menu.evaluate((e) => getComputedStyle(e).visibility), what).toBe('visible');
              });
              expect(await unreachable(menu), what).toEqual([]);
              // One instance menu; the account menu may stay open beside it.
              expect(await page.locator('.instance-menu').count(), what).toBe(1);
              if (opener) expect(await opener.getAttribute('aria-expanded'), what).toBe(b.open === 'the account menu' ? 'true' : 'false');
              // By mouse the focus stays on the button and ArrowDown enters the menu; Enter opened it on its first item.
              if (!b.by) {
                expect(await focused(page), what).toBe(`Actions for ${target.name}`);
                await page.keyboard.press('ArrowDown');
              }
              await eventually(async () => expect(await focused(page), `${what}: the first item`).toBe('Play'));
            });
      },
    },
    {
      name: 'lists and menus are opaque and mark the item under the keyboard at 3:1 or more, in both appearances',
      run: async () => {
        for (const appearance of ['dark', 'light']) {
          const responses = { ...healthy({ settings: settings({ appearance }) }), get_minecraft_versions: { value: releases } };
          await withMockPage(browser, serverUrl, responses, {}, async (page) => {
            await eventually(async () => expect(await page.evaluate(() => document.documentElement.dataset.appearance)).toBe(appearance));
            await page.getByRole('button', { name: 'Create or import instance' }).click();
            const dialog = page.getByRole('dialog', { name: 'New Instance' });
            await eventually(async () => expect(await dialog.count()).toBe(1));
            const version = dialog.getByRole('combobox', { name: 'Minecraft Version' });
            // 1.21.29 chosen, then the list opened again with the next option under the keyboard.
            await version.focus();
            for (const key of ['Home', 'ArrowDown', 'Enter', 'ArrowDown', 'ArrowDown']) await version.press(key);
            const list = await popupOf(version);
            await eventually(async () => expect(await list.locator('.select-option.active').innerText()).toBe('1.21.28'));
            // The dialog's texts beneath the list do not show through it, with or without blur.
            const through = await showThrough(page, list, '.modal-card', [8, 8]);
            expect(through <= 1, `${appearance}: the dialog changes the list by ${through}`).toBe(true);
            await shot(page, `select-open-${appearance}`);

            const measure = async (popup, hide, items) => {
              const style = await page.addStyleTag({ content: hide });
              const origin = await popup.boundingBox();
              const picture = PNG.sync.read(await page.screenshot({ clip: origin }));
              await style.evaluate((el) => el.remove());
              const boxes = [];
              for (const item of items) boxes.push(await item.boundingBox());
              // The fill: the middle of a plain item, its text hidden.
              const plain = boxes[0];
              const i = (Math.round(plain.y + plain.height / 2 - origin.y) * picture.width + Math.round(plain.x + 4 - origin.x)) * 4;
              const fill = [picture.data[i], picture.data[i + 1], picture.data[i + 2]];
              return boxes.map((b) => ({ count: marked(picture, origin, b, fill), height: b.height }));
            };
            // In the list: a plain option has no mark; the active one is outlined; the selected one keeps its check.
            const [plain, active, selected] = await measure(
              list,
              '.select-option-text { color: transparent !important; }',
              ['1.21.26', '1.21.28', '1.21.29'].map((v) => list.locator(`[role=option][data-value="${v}"]`)),
            );
            expect(plain.count, `${appearance}: a plain option`).toBe(0);
            expect(active.count >= 4 * active.height, `${appearance}: the active option has ${active.count} px at 3:1`).toBe(true);
            expect(selected.count >= 12, `${appearance}: the selected option has ${selected.count} px at 3:1`).toBe(true);
            await version.press('Escape');
            await dialog.getByRole('button', { name: 'Cancel' }).click();
            await eventually(async () => expect(await dialog.count()).toBe(0));

            // In a menu: the item under the keyboard carries the same mark; the menu hides the page beneath.
            const pill = page.getByTestId('account-pill');
            await pill.focus();
            await pill.press('ArrowDown');
            const menu = page.getByRole('menu', { name: 'Accounts' });
            await page.keyboard.press('ArrowDown');
            await eventually(async () => expect(await focused(page)).toBe('Aurelia_Sky'));
            const [plainItem, focusedItem] = await measure(
              menu,
              '.menu-item { color: transparent !important; } .menu-item svg { visibility: hidden !important; }',
              [menu.getByRole('menuitem', { name: 'Manage accounts' }), menu.getByRole('menuitem', { name: /Aurelia_Sky/ })],
            );
            expect(plainItem.count, `${appearance}: a plain item`).toBe(0);
            expect(focusedItem.count >= 4 * focusedItem.height, `${appearance}: the focused item has ${focusedItem.count} px at 3:1`).toBe(true);
            const behind = await showThrough(page, menu, '.content-area', [8, 8]);
            expect(behind <= 1, `${appearance}: the page changes the menu by ${behind}`).toBe(true);
            await shot(page, `account-menu-keyboard-${appearance}`);
          });
        }
      },
    },
    {
      name: 'menus by keyboard: open on the first item, arrows wrap, Escape and Tab close, the focus comes back',
      run: () =>
        withMockPage(browser, serverUrl, healthy(), {}, async (page) => {
          const menus = [
            {
              button: page.getByRole('button', { name: 'Actions for Vorn Default', exact: true }),
              items: ['Play', 'Settings', 'Open Folder', 'Duplicate', 'Export .mrpack', 'Delete'],
              afterTab: 'inst-fa11b4c3d2', // the next card
              use: 'Settings', // opens a dialog; closing it brings the focus back to the button
              used: async () => {
                const dialog = page.getByRole('dialog', { name: 'Instance Settings' });
                await eventually(async () => expect(await dialog.count()).toBe(1));
                await dialog.getByRole('button', { name: 'Cancel' }).click();
                await eventually(async () => expect(await dialog.count()).toBe(0));
              },
            },
            {
              button: page.getByTestId('account-pill'),
              items: ['Player', 'Aurelia_Sky', 'Sign in with Microsoft', 'Manage accounts'],
              afterTab: 'Settings',
              use: 'Manage accounts',
              used: async () => expect(await page.getByTestId('content').getAttribute('data-view')).toBe('settings'),
            },
          ];
          for (const m of menus) {
            const name = await m.button.evaluate((e) => e.getAttribute('aria-label') || e.dataset.testid);
            const menu = page.getByRole('menu');
            const item = () => focused(page);
            const steps = [
              ['Enter', m.items[0]],
              ['ArrowDown', m.items[1]],
              ['ArrowUp', m.items[0]],
              ['ArrowUp', m.items.at(-1)], // wraps
              ['ArrowDown', m.items[0]],
              ['End', m.items.at(-1)],
              ['Home', m.items[0]],
            ];
            expect(await m.button.getAttribute('aria-haspopup'), name).toBe('menu');
            await m.button.focus();
            for (const [key, expected] of steps) {
              await page.keyboard.press(key);
              await eventually(async () => expect(await item(), `${name}: ${key}`).toBe(expected));
            }
            expect(await m.button.getAttribute('aria-expanded'), name).toBe('true');
            expect(await menu.getAttribute('id'), name).toBe(await m.button.getAttribute('aria-controls'));
            expect((await menu.getByRole('menuitem').allInnerTexts()).map((t) => t.trim().split('\n')[0]), name).toEqual(m.items);
            await page.keyboard.press('Escape');
            await eventually(async () => expect(await menu.count(), `${name}: Escape`).toBe(0));
            expect(await focused(page), `${name}: the focus after Escape`).toBe(name);
            expect(await m.button.getAttribute('aria-expanded'), name).toBe('false');

            // ArrowUp opens on the last item, Space on the first; Tab closes and goes on from the button.
            await page.keyboard.press('ArrowUp');
            await eventually(async () => expect(await item(), `${name}: ArrowUp on the button`).toBe(m.items.at(-1)));
            await page.keyboard.press('Escape');
            await page.keyboard.press(' ');
            await eventually(async () => expect(await item(), `${name}: Space on the button`).toBe(m.items[0]));
            await page.keyboard.press('Tab');
            await eventually(async () => expect(await menu.count(), `${name}: Tab`).toBe(0));
            expect(await focused(page), `${name}: the focus after Tab`).toBe(m.afterTab);
            await page.keyboard.press('Shift+Tab');
            expect(await focused(page), `${name}: Shift+Tab`).toBe(name);

            // A click opens the menu and leaves the focus on the button, as before; the arrows then enter it.
            await m.button.click();
            await eventually(async () => expect(await menu.count()).toBe(1));
            expect(await focused(page), `${name}: the focus after a click`).toBe(name);
            await page.keyboard.press('ArrowDown');
            await eventually(async () => expect(await item(), `${name}: ArrowDown after a click`).toBe(m.items[0]));

            // An item used from the keyboard does its work and closes the menu; the focus returns to the button.
            while ((await item()) !== m.use) await page.keyboard.press('ArrowDown');
            if (m.use === 'Settings') await shot(page, 'instance-menu-keyboard');
            await page.keyboard.press('Enter');
            await eventually(async () => expect(await menu.count(), `${name}: ${m.use}`).toBe(0));
            await m.used();
            await eventually(async () => expect(await focused(page), `${name}: the focus after ${m.use}`).toBe(name));
          }
        }),
    },
  ];
}
