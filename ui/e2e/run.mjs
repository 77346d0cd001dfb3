// Browser tests of the built page (ui/dist): start-up with the mock native side, navigation, both menus,
// appearance and theme, the title bar, and one run against the real command harness.
// Screenshots at 1220 x 760 go to ui/test-results/screens.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { healthy, instance, settings } from './fixtures.mjs';
import { onHarness } from './harness.mjs';
import { homeHarnessTests, homeTests, instanceDialogTests } from './home.mjs';
import { harnessScreenTests, screenTests } from './screens.mjs';
import { layoutTests } from './layout.mjs';
import { contrastTests, opacityTests } from './contrast.mjs';
import { popupTests } from './popups.mjs';
import { VIEWPORT, eventually, expect, launchBrowser, newContext, runSuite, serveDist, shownToasts } from './lib.mjs';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(ui, 'dist');
const screens = join(ui, 'test-results', 'screens');
mkdirSync(screens, { recursive: true });

if (!existsSync(join(dist, 'index.html'))) {
  console.log('ui/dist is missing: building the front end first');
  execFileSync('npm', ['run', 'build', '--silent'], { cwd: ui, stdio: 'inherit' });
}

const browser = await launchBrowser();
const server = await serveDist(dist);

/** Opens the page with a mock native side answering from `responses` ({cmd: {value} | {error}}). */
async function open(responses, { colorScheme = 'dark', shell = {}, viewport = VIEWPORT } = {}) {
  const context = await newContext(browser, { colorScheme, viewport });
  await context.addInitScript(
    ({ responses, shell }) => {
      window.__mockResponses = responses;
      window.__shellResponses = shell;
      const table = (name) =>
        new Proxy(
          {},
          {
            get: (_, key) => {
              const answers = window[name];
              if (typeof key !== 'string' || !(key in answers)) return undefined;
              return () => {
                const r = answers[key];
                if ('error' in r) throw r.error;
                return r.value;
              };
            },
          },
        );
      window.__VORN_MOCK__ = { commands: table('__mockResponses'), shell: table('__shellResponses') };
    },
    { responses, shell },
  );
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${server.url}/`);
  return { page, context, errors };
}

const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
const calls = (page, command) =>
  page.evaluate((c) => window.__vornMock.calls.filter((x) => x.command === c).map((x) => x.args), command);
const shellOps = (page) => page.evaluate(() => window.__vornMock.shellCalls.map((x) => x.op));
const text = (page, selector) => page.locator(selector).innerText();
const cards = (page) => page.locator('.instance-card .instance-card-name').allInnerTexts();
const toasts = (page) => page.locator('.toast').evaluateAll((els) => els.map((e) => [e.dataset.kind, e.innerText]));
const cssVar = (page, name) =>
  page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name);

async function withPage(responses, options, body) {
  const { page, context, errors } = await open(responses, options);
  try {
    await body(page);
    expect(errors, 'script errors on the page').toEqual([]);
  } finally {
    await context.close();
  }
}

const tests = [
  {
    name: 'the build gives the page, one script, one style sheet and the two pictures',
    run: async () => {
      const files = readdirSync(join(dist, 'assets'));
      expect(files.length, `assets ${files.join(', ')}`).toBe(4);
      const patterns = [/^index-[\w-]{8}\.css$/, /^index-[\w-]{8}\.js$/, /^vorn-horizon-bg-[\w-]{8}\.jpg$/, /^vorn-icon-[\w-]{8}\.png$/];
      for (const p of patterns) expect(files.filter((f) => p.test(f)).length, `one asset like ${p}`).toBe(1);
      expect(readdirSync(dist).sort(), 'top of dist').toEqual(['assets', 'index.html']);
      const html = readFileSync(join(dist, 'index.html'), 'utf8');
      expect(/<body>\s*<div id="root"><\/div>\s*<\/body>/.test(html), 'body holds one empty root').toBe(true);
      expect((html.match(/<script /g) ?? []).length, 'script elements').toBe(1);
      expect((html.match(/rel="stylesheet"/g) ?? []).length, 'style sheets').toBe(1);
      expect(html).toContain('<title>Vorn</title>');
      expect(html).toContain('<html lang="en">');
      // The minifier keeps the standard backdrop-filter beside the prefixed one WebKit needs.
      const css = readFileSync(join(dist, 'assets', files.find((f) => f.endsWith('.css'))), 'utf8');
      expect(/[{;]backdrop-filter:blur/.test(css), 'standard backdrop-filter kept').toBe(true);
      expect(/-webkit-backdrop-filter:blur/.test(css), 'prefixed backdrop-filter kept').toBe(true);
    },
  },
  {
    name: 'start-up with a failing snapshot: error toast, initial data, empty views',
    run: () =>
      withPage(
        { ...healthy(), get_bootstrap: { error: 'Permission denied (os error 13)' } },
        {},
        async (page) => {
          await eventually(async () =>
            expect(await toasts(page)).toEqual([['error', 'Bootstrap failed: Permission denied (os error 13)']]),
          );
          expect(await text(page, '.account-pill-name')).toBe('Player');
          expect(await text(page, '.account-pill-type')).toBe('Offline');
          expect(await text(page, '.sidebar-version')).toBe('Vorn 1.0.0');
          expect(await cards(page)).toEqual([]);
          expect(await page.locator('[data-testid=content]').innerHTML()).toBe('');
          // The versions and the silent update check still follow the failed snapshot.
          expect((await calls(page, 'get_minecraft_versions')).length).toBe(1);
          expect(await calls(page, 'check_updates')).toEqual([{ overrideUrl: null }]);
          await shot(page, 'startup-failed-snapshot');
        },
      ),
  },
  {
    name: 'start-up with data: instances with their status, active account, version',
    run: () =>
      withPage(healthy(), {}, async (page) => {
        await eventually(async () => expect((await cards(page)).length).toBe(4));
        const status = await page.locator('.instance-card-status').allInnerTexts();
        expect(status).toEqual(['1.21.11 \u00b7 Ready', 'Needs preparing', 'Running', 'Needs preparing']);
        expect(await page.locator('.instance-card.active .instance-card-name').innerText()).toBe('Vorn Default');
        expect(await text(page, '.account-pill-name')).toBe('Player');
        expect(await text(page, '.sidebar-version')).toBe('Vorn 1.1.0');
        expect(await text(page, '.sidebar-header h2')).toBe('Instances');
        expect(await page.locator('.instance-card-status .status-dot.running').count()).toBe(1);
        expect(await page.locator('.instance-icon-tile').allInnerTexts()).toEqual(['M', 'CF']);
        expect(await toasts(page)).toEqual([]);
        await shot(page, 'home-dark');
      }),
  },
  {
    name: 'navigation: pills, settings button and instance cards switch the view',
    run: () =>
      withPage(healthy(), {}, async (page) => {
        await eventually(async () => expect((await cards(page)).length).toBe(4));
        const view = () => page.locator('[data-testid=content]').getAttribute('data-view');
        const pills = ['Home', 'Modpacks', 'Mods', 'Servers', 'Wardrobe', 'Versions', 'Patch notes'];
        const ids = ['home', 'modpacks', 'mods', 'servers', 'wardrobe', 'versions', 'patch-notes'];
        expect(await page.locator('.nav-pill').allInnerTexts()).toEqual(pills);
        // The tray keeps its geometry whichever pill is active.
        const boxes = () => page.locator('.nav-pill').evaluateAll((els) => els.map((e) => JSON.stringify(e.getBoundingClientRect())));
        const still = await boxes();
        for (let i = pills.length - 1; i >= 0; i--) {
          await page.getByRole('button', { name: pills[i], exact: true }).click();
          await eventually(async () => expect(await view()).toBe(ids[i]));
          expect(await page.locator('.nav-pill.active').innerText()).toBe(pills[i]);
          expect(await boxes(), `pill boxes with ${pills[i]} active`).toEqual(still);
        }
        await page.getByRole('button', { name: 'Settings', exact: true }).click();
        expect(await view()).toBe('settings');
        expect(await page.locator('.nav-pill.active').count()).toBe(0);
        expect(await page.locator('.settings-button.active').count()).toBe(1);
        // A card is shown active only on Home; a click selects it and goes home.
        expect(await page.locator('.instance-card.active').count()).toBe(0);
        await page.locator('.instance-card', { hasText: 'Snapshot Playground' }).click();
        expect(await view()).toBe('home');
        expect(await page.locator('.instance-card.active .instance-card-name').innerText()).toBe('Snapshot Playground');
        await shot(page, 'navigation-selected');
      }),
  },
  {
    name: 'the smallest window (980 x 640) shows every view pill whole',
    run: () =>
      withPage(healthy(), { viewport: { width: 980, height: 640 } }, async (page) => {
        await eventually(async () => expect((await cards(page)).length).toBe(4));
        const tray = await page.locator('.nav-tray').boundingBox();
        for (const pill of await page.locator('.nav-pill').all()) {
          const box = await pill.boundingBox();
          const inside = box.x >= tray.x && box.x + box.width <= tray.x + tray.width + 0.5;
          expect(inside, `${await pill.innerText()} at ${box.x}..${box.x + box.width} in ${tray.x}..${tray.x + tray.width}`).toBe(true);
        }
        await shot(page, 'smallest-window');
      }),
  },
  {
    name: 'account menu: lists accounts, switches, signs in, manages, closes outside',
    run: () =>
      withPage(healthy(), {}, async (page) => {
        await eventually(async () => expect((await cards(page)).length).toBe(4));
        await page.getByTestId('account-pill').click();
        const menu = page.getByRole('menu', { name: 'Accounts' });
        expect(await menu.locator('.account-row b').allInnerTexts()).toEqual(['Player', 'Aurelia_Sky']);
        expect(await menu.locator('.account-row-text span').allInnerTexts()).toEqual(['Offline', 'Microsoft']);
        expect(await menu.locator('.account-row', { hasText: 'Player' }).locator('.account-check').count()).toBe(1);
        // Nothing beneath competes with the menu's text.
        const alpha = await menu.evaluate((e) => Number(getComputedStyle(e).backgroundColor.match(/[\d.]+(?=\))/)?.[0] ?? 1));
        expect(alpha >= 0.95, `menu background alpha ${alpha}`).toBe(true);
        await shot(page, 'account-menu');
        // A click inside the menu does not close it; outside does.
        await menu.locator('.menu-divider').click({ force: true });
        expect(await menu.count()).toBe(1);
        await page.mouse.click(700, 400);
        expect(await menu.count()).toBe(0);

        await page.getByTestId('account-pill').click();
        await menu.getByRole('menuitem', { name: /Aurelia_Sky/ }).click();
        await eventually(async () => expect(await menu.count()).toBe(0));
        expect(await calls(page, 'set_active_account')).toEqual([{ accountId: 'ms-0123456789' }]);
        expect(await text(page, '.account-pill-name')).toBe('Aurelia_Sky');
        expect(await text(page, '.account-pill-type')).toBe('Microsoft');

        // A refused switch keeps the menu open, the account unchanged, and shows the message.
        await page.evaluate(() => (window.__mockResponses.set_active_account = { error: 'Account not found' }));
        await page.getByTestId('account-pill').click();
        await menu.getByRole('menuitem', { name: /Player/ }).click();
        await eventually(async () => expect(await toasts(page)).toEqual([['error', 'Account not found']]));
        expect(await menu.count()).toBe(1);
        expect(await text(page, '.account-pill-name')).toBe('Aurelia_Sky');

        await menu.getByRole('menuitem', { name: 'Manage accounts' }).click();
        expect(await menu.count()).toBe(0);
        expect(await page.getByTestId('content').getAttribute('data-view')).toBe('settings');

        await page.getByTestId('account-pill').click();
        await menu.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
        expect(await menu.count()).toBe(0);
      }),
  },
  {
    name: 'instance menu: play, duplicate, export, delete; no delete for the last instance',
    run: () =>
      withPage(
        {
          ...healthy({ instances: [instance('vorn-default', 'Vorn Default', { prepared: true }), instance('inst-2', 'Second World')] }),
          duplicate_instance: { value: instance('inst-3', 'Vorn Default (copy)') },
          export_mrpack: { value: 37 },
          delete_instance: { value: [instance('vorn-default', 'Vorn Default', { prepared: true }), instance('inst-3', 'Vorn Default (copy)')] },
          launch_instance: { error: 'Java 21 is required for 1.21.11' },
          open_instance_folder: { value: null },
        },
        { shell: { 'dialog.save': { value: '/home/player/Vorn Default.mrpack' } } },
        async (page) => {
          await eventually(async () => expect((await cards(page)).length).toBe(2));
          const menuOf = (name) => page.getByRole('menu', { name: `${name} actions` });
          const openMenu = (name) => page.getByRole('button', { name: `Actions for ${name}`, exact: true }).click();

          await openMenu('Vorn Default');
          const items = await menuOf('Vorn Default').getByRole('menuitem').allInnerTexts();
          expect(items.map((s) => s.trim())).toEqual(['Play', 'Settings', 'Open Folder', 'Duplicate', 'Export .mrpack', 'Delete']);
          const box = await menuOf('Vorn Default').boundingBox();
          expect(Math.round(box.width)).toBe(185);
          await shot(page, 'instance-menu');
          // The same button closes it; a click elsewhere too.
          await openMenu('Vorn Default');
          expect(await menuOf('Vorn Default').count()).toBe(0);
          // The account menu opens beside it; an outside click closes both.
          await openMenu('Vorn Default');
          await page.getByTestId('account-pill').click();
          expect(await menuOf('Vorn Default').count()).toBe(1);
          expect(await page.getByRole('menu', { name: 'Accounts' }).count()).toBe(1);
          await page.locator('.sidebar-header h2').click();
          expect(await menuOf('Vorn Default').count()).toBe(0);
          expect(await page.getByRole('menu', { name: 'Accounts' }).count()).toBe(0);
          // Signing in from the account menu leaves the instance menu open; a click inside the dialog closes it.
          await openMenu('Vorn Default');
          await page.getByTestId('account-pill').click();
          await page.getByRole('menu', { name: 'Accounts' }).getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
          const signIn = page.getByTestId('signin-dialog');
          await eventually(async () => expect(await signIn.count()).toBe(1));
          expect(await menuOf('Vorn Default').count()).toBe(1);
          await signIn.locator('.modal-title').click();
          expect(await menuOf('Vorn Default').count()).toBe(0);
          expect(await signIn.count()).toBe(1);
          await signIn.getByRole('button', { name: 'Close', exact: true }).click();
          await eventually(async () => expect(await signIn.count()).toBe(0));

          await openMenu('Vorn Default');
          await menuOf('Vorn Default').getByRole('menuitem', { name: 'Duplicate' }).click();
          await eventually(async () => expect(await cards(page)).toEqual(['Vorn Default', 'Second World', 'Vorn Default (copy)']));
          expect((await toasts(page)).at(-1)).toEqual(['success', 'Duplicated "Vorn Default"']);

          await openMenu('Vorn Default');
          await menuOf('Vorn Default').getByRole('menuitem', { name: 'Export .mrpack' }).click();
          await eventually(async () => expect((await toasts(page)).at(-1)).toEqual(['success', 'Exported Vorn Default.mrpack (37 files)']));
          expect(await calls(page, 'export_mrpack')).toEqual([{ instanceId: 'vorn-default', outputPath: '/home/player/Vorn Default.mrpack' }]);

          await openMenu('Second World');
          await menuOf('Second World').getByRole('menuitem', { name: 'Delete' }).click();
          await eventually(async () => expect(await cards(page)).toEqual(['Vorn Default', 'Vorn Default (copy)']));
          expect((await toasts(page)).at(-1)).toEqual(['info', 'Deleted "Second World"']);
          expect(await calls(page, 'delete_instance')).toEqual([{ instanceId: 'inst-2', deleteFiles: true }]);

          await openMenu('Vorn Default (copy)');
          await menuOf('Vorn Default (copy)').getByRole('menuitem', { name: 'Play' }).click();
          await eventually(async () => expect((await toasts(page)).at(-1)).toEqual(['error', 'Java 21 is required for 1.21.11']));
          expect(await page.locator('.instance-card.active .instance-card-name').innerText()).toBe('Vorn Default (copy)');
          expect(await calls(page, 'launch_instance')).toEqual([{ instanceId: 'inst-3', quickPlayServer: null, withVornVisuals: null }]);
          expect((await shownToasts(page)).map(([kind]) => kind)).toEqual(['success', 'success', 'info', 'error']);
          await shot(page, 'toasts');
        },
      ).then(() =>
        withPage(healthy({ instances: [instance('vorn-default', 'Vorn Default')] }), {}, async (page) => {
          await eventually(async () => expect((await cards(page)).length).toBe(1));
          await page.getByRole('button', { name: 'Actions for Vorn Default', exact: true }).click();
          const items = await page.getByRole('menu').getByRole('menuitem').allInnerTexts();
          expect(items.map((s) => s.trim())).toEqual(['Play', 'Settings', 'Open Folder', 'Duplicate', 'Export .mrpack']);
        }),
      ),
  },
  {
    name: 'appearance and theme: light with a short accent, first-light filter, system preference',
    run: async () => {
      await withPage(healthy({ settings: settings({ appearance: 'light', theme: 'first-light', accentColor: '#12ab' }) }), {}, async (page) => {
        await eventually(async () => expect(await page.evaluate(() => document.documentElement.dataset.appearance)).toBe('light'));
        expect(await cssVar(page, '--accent')).toBe('#12ab');
        expect(await cssVar(page, '--accent-hover')).toBe('#12ab');
        expect(await cssVar(page, '--accent-glow')).toBe('rgba(99, 85, 245, 0.42)');
        expect(await cssVar(page, '--accent-soft')).toBe('rgba(99, 85, 245, 0.22)');
        expect(await page.getByTestId('bg-picture').evaluate((e) => e.style.filter)).toBe(
          'hue-rotate(-52deg) saturate(0.95) brightness(1.42) contrast(0.92)',
        );
        expect(await page.locator('.bg-stars').count()).toBe(0);
        const text = await page.locator('.instance-card-name').first().evaluate((e) => getComputedStyle(e).color);
        expect(text).toBe('rgb(20, 19, 43)');
        await shot(page, 'home-light-first-light');
      });
      await withPage(healthy({ settings: settings({ accentColor: '#E0457B' }) }), {}, async (page) => {
        await eventually(async () => expect(await cssVar(page, '--accent-glow')).toBe('rgba(224, 69, 123, 0.42)'));
        expect(await page.evaluate(() => document.documentElement.dataset.appearance)).toBe('dark');
        expect(await page.getByTestId('bg-picture').evaluate((e) => e.style.filter)).toBe('saturate(1.08) brightness(0.96)');
        expect(await page.locator('.bg-stars .shooting-star').count()).toBe(1);
        const pill = () => page.locator('.nav-pill.active').evaluate((e) => getComputedStyle(e).backgroundColor);
        await eventually(async () => expect(await pill()).toBe('rgb(224, 69, 123)'));
        await shot(page, 'home-dark-rose-accent');
      });
      for (const [scheme, expected] of [['light', 'light'], ['dark', 'dark']]) {
        await withPage(healthy({ settings: settings({ appearance: 'system' }) }), { colorScheme: scheme }, async (page) => {
          await eventually(async () => expect((await cards(page)).length).toBe(4));
          expect(await page.evaluate(() => document.documentElement.dataset.appearance)).toBe(expected);
        });
      }
    },
  },
  {
    name: 'title bar: window buttons, dragging and double-click maximise on the bar only',
    run: () =>
      withPage(healthy(), {}, async (page) => {
        await eventually(async () => expect((await cards(page)).length).toBe(4));
        for (const name of ['Minimize', 'Maximize', 'Close']) await page.getByRole('button', { name, exact: true }).click();
        expect(await shellOps(page)).toEqual(['window.minimize', 'window.toggle_maximize', 'window.close']);
        const bar = page.getByTestId('titlebar');
        await bar.click({ position: { x: 400, y: 18 } });
        expect((await shellOps(page)).at(-1)).toBe('window.start_dragging');
        await bar.dblclick({ position: { x: 400, y: 18 } });
        expect((await shellOps(page)).slice(-2)).toEqual(['window.start_dragging', 'window.toggle_maximize']);
        // The brand passes presses to the bar; a double click on a window button is two clicks of it.
        await page.mouse.click(40, 18);
        expect((await shellOps(page)).at(-1)).toBe('window.start_dragging');
        const before = (await shellOps(page)).length;
        await page.getByRole('button', { name: 'Minimize' }).dblclick();
        expect((await shellOps(page)).slice(before)).toEqual(['window.minimize', 'window.minimize']);
      }),
  },
  {
    name: 'events: running and exited games change the sidebar status',
    run: () =>
      withPage(healthy(), {}, async (page) => {
        await eventually(async () => expect((await cards(page)).length).toBe(4));
        const status = (name) => page.locator('.instance-card', { hasText: name }).locator('.instance-card-status').innerText();
        await page.evaluate(() =>
          window.__vornMock.emit('launch-progress', { instanceId: 'vorn-default', step: 'running', progress: 100, detail: '', subDetail: '' }),
        );
        await eventually(async () => expect(await status('Vorn Default')).toBe('Running'));
        await page.evaluate(() => window.__vornMock.emit('game-exited', { instanceId: 'vorn-default', exitCode: 0 }));
        await eventually(async () => expect(await status('Vorn Default')).toBe('1.21.11 \u00b7 Ready'));
      }),
  },
  {
    name: 'real harness: a fresh data root shows the account "Player"',
    run: () =>
      onHarness(browser, dist, {}, async (page) => {
        expect(await text(page, '.account-pill-name')).toBe('Player');
        expect(await text(page, '.account-pill-type')).toBe('Offline');
        expect((await cards(page)).length).toBe(1);
        await page.getByTestId('account-pill').click();
        expect(await page.getByRole('menu', { name: 'Accounts' }).locator('.account-row b').allInnerTexts()).toEqual(['Player']);
        await shot(page, 'harness-fresh-root');
      }),
  },
];

tests.push(
  ...screenTests({ browser, serverUrl: server.url, screens }),
  ...homeTests({ browser, serverUrl: server.url, screens }),
  ...instanceDialogTests({ browser, serverUrl: server.url, screens }),
  ...layoutTests({ browser, serverUrl: server.url, screens }),
  ...opacityTests({ browser, serverUrl: server.url }),
  ...popupTests({ browser, serverUrl: server.url, screens }),
  ...contrastTests({ browser, serverUrl: server.url, screens }),
  ...harnessScreenTests({ browser, dist, screens }),
  ...homeHarnessTests({ browser, dist, screens }),
);

console.log(`Browser tests against ui/dist (Chromium ${browser.version()}), ${VIEWPORT.width} x ${VIEWPORT.height}`);
let results;
try {
  // VORN_E2E_FILTER=text runs only the tests whose name contains it.
  const only = process.env.VORN_E2E_FILTER;
  results = await runSuite(only ? tests.filter((t) => t.name.includes(only)) : tests);
} finally {
  await browser.close();
  await server.close();
}
console.log(`Screenshots: ${screens}`);
process.exit(results.failed > 0 ? 1 : 0);
