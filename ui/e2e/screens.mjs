// Browser tests of the content screens and the sign-in and update dialogs, against the mock native side.
// Commands answer from a table ({cmd: {value} | {error}}); a test may replace one by a function in the
// page (window.__handlers[cmd]) and hold answers back (window.__held) to see a busy state for as long as
// it wants, so nothing depends on timing.
import { createHash } from 'node:crypto';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { accounts, healthy, instance, instances, settings, upToDate, versionManifestRoute } from './fixtures.mjs';
import { onHarness as harnessRun } from './harness.mjs';
import { choose, eventually, expect, newContext, shownToasts } from './lib.mjs';

export const initScript = ({ responses, shell }) => {
  window.__mockResponses = responses;
  window.__shellResponses = shell;
  window.__handlers = {};
  window.__held = [];
  // A handler that keeps every call waiting until the test releases it with its answer.
  window.__hold = (cmd) => {
    window.__handlers[cmd] = (args) =>
      new Promise((resolve, reject) => window.__held.push({ cmd, args, resolve, reject }));
  };
  window.__release = (index, value, error) => {
    const [call] = window.__held.splice(index, 1);
    if (error !== undefined) call.reject(error);
    else call.resolve(value);
  };
  const table = (name, handlers) =>
    new Proxy(
      {},
      {
        get: (_, key) => {
          if (typeof key !== 'string') return undefined;
          if (handlers && window.__handlers[key]) return window.__handlers[key];
          const answers = window[name];
          if (!(key in answers)) return undefined;
          return () => {
            const r = answers[key];
            if ('error' in r) throw r.error;
            return r.value;
          };
        },
      },
    );
  window.__VORN_MOCK__ = { commands: table('__mockResponses', true), shell: table('__shellResponses', false) };
};

/** Skins whose every pixel has its own colour (r = 4 x, g = 4 y, b = 100), as PNG data URLs: 64 x 64 and 64 x 32. */
async function makeSkins(browser) {
  const context = await browser.newContext();
  try {
    const maker = await context.newPage();
    return await maker.evaluate(() =>
      [64, 32].map((h) => {
        const c = document.createElement('canvas');
        c.width = 64;
        c.height = h;
        const g = c.getContext('2d');
        for (let x = 0; x < 64; x++)
          for (let y = 0; y < h; y++) {
            g.fillStyle = `rgb(${x * 4}, ${y * 4}, 100)`;
            g.fillRect(x, y, 1, 1);
          }
        return c.toDataURL('image/png');
      }),
    );
  } finally {
    await context.close();
  }
}

const skinPixel = (page, cx, cy) =>
  page.getByTestId('skin-preview').evaluate((c, [x, y]) => [...c.getContext('2d').getImageData(x * 8 + 4, y * 8 + 4, 1, 1).data], [cx, cy]);
const skinSource = (sx, sy) => [sx * 4, sy * 4, 100, 255];

/**
 * Opens the page on the mock native side with these answers, waits until it has started, runs `body` and
 * checks that no script error happened. `setup(context)` may add init scripts of its own.
 */
export async function withMockPage(browser, serverUrl, responses, options, body) {
  const { shell = {}, permissions = [], viewport, setup } = options;
  const context = await newContext(browser, viewport ? { viewport } : {});
  if (permissions.length) await context.grantPermissions(permissions, { origin: serverUrl });
  await context.addInitScript(initScript, { responses, shell });
  if (setup) await setup(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(`${serverUrl}/`);
    await eventually(async () => expect(await page.locator('.sidebar-version').innerText()).toBe('Vorn 1.1.0'));
    await body(page);
    expect(errors, 'script errors on the page').toEqual([]);
  } finally {
    await context.close();
  }
}

export function screenTests({ browser, serverUrl, screens }) {
  const withPage = (responses, options, body) => withMockPage(browser, serverUrl, responses, options, body);

  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const calls = (page, command) =>
    page.evaluate((c) => window.__vornMock.calls.filter((x) => x.command === c).map((x) => x.args), command);
  const shellCalls = (page) => page.evaluate(() => window.__vornMock.shellCalls.map((x) => [x.op, x.args]));
  const toasts = (page) => page.locator('.toast').evaluateAll((els) => els.map((e) => [e.dataset.kind, e.innerText]));
  const lastToast = async (page) => (await toasts(page)).at(-1);
  const view = (page) => page.getByTestId('content').getAttribute('data-view');
  const nav = (page, name) => page.locator('.nav-pill', { hasText: name }).click();
  const held = (page) => page.evaluate(() => window.__held.map((h) => [h.cmd, h.args]));
  const release = (page, index, value, error) => page.evaluate(([i, v, e]) => window.__release(i, v, e), [index, value, error]);
  const hold = (page, cmd) => page.evaluate((c) => window.__hold(c), cmd);
  const answer = (page, cmd, response) => page.evaluate(([c, r]) => (window.__mockResponses[c] = r), [cmd, response]);
  const button = (scope, name) => scope.getByRole('button', { name, exact: true });
  const disabled = (locator) => locator.isDisabled();

  const hit = (id, title, patch = {}) => ({
    id,
    slug: id,
    title,
    description: `${title} description`,
    iconUrl: '',
    downloads: 1_234_567,
    followers: 0,
    categories: [],
    projectType: 'modpack',
    author: 'Team',
    versions: [],
    ...patch,
  });
  const importResult = (inst, patch = {}) => ({ instance: inst, filesDownloaded: 12, overridesCopied: 3, warnings: [], ...patch });

  return [
    {
      name: 'modpacks: cards, imports with their toasts and progress, export, a cancelled dialog',
      run: () =>
        withPage(
          {
            ...healthy(),
            import_modpack_archive: { value: importResult(instance('inst-new1', 'Cobblemon Pack', { source: 'modrinth' }), { warnings: ['a', 'b'] }) },
            import_instance_folder: { value: importResult(instance('inst-new2', 'Prism World', { source: 'imported' }), { filesDownloaded: 4 }) },
            export_mrpack: { value: 37 },
          },
          {
            shell: {
              'dialog.open': { value: '/home/player/packs/cobblemon.mrpack' },
              'dialog.save': { value: '/home/player/out.mrpack' },
            },
          },
          async (page) => {
            await nav(page, 'Modpacks');
            const mine = page.getByTestId('my-modpacks');
            expect(await button(page, 'My Modpacks (4)').getAttribute('aria-pressed')).toBe('true');
            expect(await mine.locator('.source-pill').allInnerTexts()).toEqual(['Custom', 'Modrinth', 'CurseForge', 'Custom']);
            expect(await mine.locator('.pack-card-summary').first().innerText()).toBe('1.21.11 fabric instance managed by Vorn.');
            // The running instance cannot be played again.
            const running = mine.getByRole('article', { name: /All the Mods 10/ });
            expect(await disabled(button(running, 'Play'))).toBe(true);
            expect(await disabled(button(mine.getByRole('article', { name: 'Vorn Default' }), 'Play'))).toBe(false);
            await shot(page, 'modpacks-mine');

            // An archive import with warnings: info toast counting them; buttons locked while it runs.
            await hold(page, 'import_modpack_archive');
            await button(page, 'Import CurseForge (.zip)').click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            for (const name of ['Import Modrinth (.mrpack)', 'Import CurseForge (.zip)', 'Import CurseForge / Modrinth / Prism Folder']) {
              expect(await disabled(button(page, name)), name).toBe(true);
            }
            await page.evaluate(() =>
              window.__vornMock.emit('import-progress', { jobId: 'j', source: 'mrpack', stage: 'Downloading', progress: 40, detail: '5 of 12 files' }),
            );
            await eventually(async () => expect(await page.locator('.import-progress-line').innerText()).toBe('Downloading \u00b7 5 of 12 files\n40%'));
            expect(await page.getByRole('progressbar', { name: 'Import progress' }).getAttribute('aria-valuenow')).toBe('40');
            expect(await page.locator('.import-progress .progress-fill').evaluate((e) => e.style.width)).toBe('40%');
            await shot(page, 'modpacks-importing');
            await page.evaluate(() =>
              window.__vornMock.emit('import-progress', { jobId: 'j', source: 'mrpack', stage: 'Done', progress: 100, detail: '' }),
            );
            await eventually(async () => expect(await page.getByTestId('import-progress').count()).toBe(0));
            await page.evaluate(() => (window.__handlers = {}));
            await release(page, 0, await page.evaluate(() => window.__mockResponses.import_modpack_archive.value));
            await eventually(async () => expect(await lastToast(page)).toEqual(['info', 'Imported "Cobblemon Pack" (12 files, 2 warnings).']));
            expect(await disabled(button(page, 'Import Modrinth (.mrpack)'))).toBe(false);
            expect(await calls(page, 'import_modpack_archive')).toEqual([{ filePath: '/home/player/packs/cobblemon.mrpack' }]);
            // The new instance is added and selected without leaving the screen.
            expect(await view(page)).toBe('modpacks');
            expect(await mine.getByRole('article').count()).toBe(5);
            expect(await page.locator('.instance-card', { hasText: 'Cobblemon Pack' }).count()).toBe(1);

            await answer(page, 'import_modpack_archive', { value: importResult(instance('inst-new3', 'Plain Pack')) });
            await button(page, 'Import Modrinth (.mrpack)').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Imported "Plain Pack" (12 files)!']));

            await button(page, 'Import CurseForge / Modrinth / Prism Folder').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Imported "Prism World" from folder (4 files)!']));
            // What a folder import left out is counted, as an archive import's warnings are.
            await answer(page, 'import_instance_folder', {
              value: importResult(instance('inst-new4', 'Deep World', { source: 'imported' }), {
                filesDownloaded: 7,
                warnings: ['Skipped config/deep: folders nested more than 256 deep', 'Skipped server.sock: pipes, devices and sockets are not copied'],
              }),
            });
            await button(page, 'Import CurseForge / Modrinth / Prism Folder').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['info', 'Imported "Deep World" from folder (7 files, 2 warnings).']));
            const opened = (await shellCalls(page)).filter(([op]) => op === 'dialog.open').map(([, a]) => a.title);
            expect(opened).toEqual([
              'Select Modrinth (.mrpack) or CurseForge (.zip) Modpack',
              'Select Modrinth (.mrpack) or CurseForge (.zip) Modpack',
              'Select CurseForge, Modrinth, or Prism Instance Folder',
              'Select CurseForge, Modrinth, or Prism Instance Folder',
            ]);

            // Export proposes the folder name and names the display name.
            const card = mine.getByRole('article', { name: 'Fabulously Optimized' });
            await card.getByRole('button', { name: 'Export .mrpack' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Exported Fabulously Optimized.mrpack (37 files).']));
            expect((await shellCalls(page)).filter(([op]) => op === 'dialog.save').map(([, a]) => a.defaultPath)).toEqual([
              'Fabulously Optimized.mrpack',
            ]);
            expect(await calls(page, 'export_mrpack')).toEqual([{ instanceId: 'inst-fa11b4c3d2', outputPath: '/home/player/out.mrpack' }]);

            // A cancelled dialog calls nothing and says nothing.
            await page.evaluate(() => (window.__shellResponses['dialog.open'] = { value: null }));
            const before = (await shownToasts(page)).length;
            await button(page, 'Import Modrinth (.mrpack)').click();
            await eventually(async () => expect((await shellCalls(page)).filter(([op]) => op === 'dialog.open').length).toBe(5));
            expect((await calls(page, 'import_modpack_archive')).length).toBe(2);
            expect(await disabled(button(page, 'Import Modrinth (.mrpack)'))).toBe(false);
            expect((await shownToasts(page)).length).toBe(before);

            // Play selects the instance, goes home and launches it.
            await answer(page, 'launch_instance', { value: 4242 });
            await button(mine.getByRole('article', { name: 'Fabulously Optimized' }), 'Play').click();
            await eventually(async () => expect(await view(page)).toBe('home'));
            expect(await calls(page, 'launch_instance')).toEqual([{ instanceId: 'inst-fa11b4c3d2', quickPlayServer: null, withVornVisuals: null }]);
          },
        ),
    },
    {
      name: 'modpacks discover: first visit searches, install pack, a return with hits does not search',
      run: () =>
        withPage(
          {
            ...healthy(),
            modrinth_search: { value: { hits: [hit('fo', 'Fabulously Optimized', { iconUrl: 'javascript:alert(1)' }), hit('cb', 'Cobblemon', { author: '', downloads: 999 })], total: 2 } },
            modrinth_install_pack: { value: importResult(instance('inst-fo', 'Fabulously Optimized 6', { source: 'modrinth' })) },
          },
          {},
          async (page) => {
            await nav(page, 'Modpacks');
            await button(page, 'Discover Modrinth').click();
            const grid = page.getByTestId('modpack-hits');
            await eventually(async () => expect(await grid.getByRole('article').count()).toBe(2));
            expect(await calls(page, 'modrinth_search')).toEqual([
              { query: '', projectType: 'modpack', loader: 'all', gameVersion: 'all', category: 'all', offset: 0 },
            ]);
            expect(await grid.locator('.hit-byline').allInnerTexts()).toEqual(['by Team \u00b7 1.2M downloads', 'by Modrinth \u00b7 999 downloads']);
            // An icon address that is not a picture address shows the Modrinth tile, never the address.
            expect(await grid.locator('img').count()).toBe(0);
            expect(await grid.locator('.instance-icon-tile').allInnerTexts()).toEqual(['M', 'M']);

            // The loader alone does not search; the form does, with the text as typed.
            await choose(page.getByRole('combobox', { name: 'Loader' }), 'neoforge');
            await page.getByLabel('Search Modrinth modpacks').fill(' better mc ');
            expect((await calls(page, 'modrinth_search')).length).toBe(1);
            await hold(page, 'modrinth_search');
            await button(page, 'Search').click();
            await eventually(async () => expect(await page.getByRole('status').filter({ hasText: 'Fetching Modrinth modpacks...' }).count()).toBe(1));
            expect(await disabled(button(page, 'Search'))).toBe(true);
            expect((await held(page))[0][1]).toEqual({ query: ' better mc ', projectType: 'modpack', loader: 'neoforge', gameVersion: 'all', category: 'all', offset: 0 });
            await release(page, 0, undefined, 'Modrinth answered 503');
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Modrinth answered 503']));
            expect(await grid.getByRole('article').count()).toBe(2);
            await page.evaluate(() => (window.__handlers = {}));

            await hold(page, 'modrinth_install_pack');
            await button(grid.getByRole('article', { name: 'Cobblemon' }), 'Install Pack').click();
            await eventually(async () => expect(await grid.getByRole('button', { name: 'Installing...' }).count()).toBe(1));
            expect(await grid.getByRole('article', { name: 'Cobblemon' }).getByRole('button', { name: 'Installing...' }).isDisabled()).toBe(true);
            expect(await disabled(button(grid.getByRole('article', { name: 'Fabulously Optimized' }), 'Install Pack'))).toBe(true);
            await shot(page, 'modpacks-discover-installing');
            await release(page, 0, await page.evaluate(() => window.__mockResponses.modrinth_install_pack.value));
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Installed Modrinth modpack "Fabulously Optimized 6"!']));
            expect(await calls(page, 'modrinth_install_pack')).toEqual([{ projectId: 'cb' }]);
            // Back on "mine" with the new card; a return to "discover" keeps the hits and asks nothing.
            await eventually(async () => expect(await page.getByTestId('my-modpacks').getByRole('article').count()).toBe(5));
            await button(page, 'Discover Modrinth').click();
            expect(await grid.getByRole('article').count()).toBe(2);
            expect(await page.getByLabel('Search Modrinth modpacks').inputValue()).toBe(' better mc ');
            expect((await calls(page, 'modrinth_search')).length).toBe(2);
          },
        ),
    },
    {
      name: 'modpacks discover: an empty answer searches again on return',
      run: () =>
        withPage({ ...healthy(), modrinth_search: { value: { hits: [], total: 0 } } }, {}, async (page) => {
          await nav(page, 'Modpacks');
          await button(page, 'Discover Modrinth').click();
          await eventually(async () => expect((await calls(page, 'modrinth_search')).length).toBe(1));
          await eventually(async () => expect(await disabled(button(page, 'Search'))).toBe(false));
          // A click on the tab already shown is no switch and searches nothing.
          await button(page, 'Discover Modrinth').click();
          expect((await calls(page, 'modrinth_search')).length).toBe(1);
          await button(page, 'My Modpacks (4)').click();
          await button(page, 'Discover Modrinth').click();
          await eventually(async () => expect((await calls(page, 'modrinth_search')).length).toBe(2));
        }),
    },
    {
      name: 'mods: searches on showing and on type or instance change; the newest answer wins; install toasts',
      run: () =>
        withPage(
          {
            ...healthy(),
            modrinth_search: { value: { hits: [hit('sodium', 'Sodium'), hit('iris', 'Iris')], total: 2 } },
            modrinth_install_content: { value: { installed: ['sodium.jar'], warnings: [] } },
          },
          {},
          async (page) => {
            await nav(page, 'Mods');
            const grid = page.getByTestId('mod-hits');
            await eventually(async () => expect(await grid.getByRole('article').count()).toBe(2));
            expect(await page.locator('.mods-screen .screen-line').innerText()).toBe(
              'Installing into Vorn Default (1.21.11 \u00b7 fabric) with automatic dependency resolution.',
            );
            expect(await calls(page, 'modrinth_search')).toEqual([
              { query: '', projectType: 'mod', loader: 'fabric', gameVersion: '1.21.11', category: 'all', offset: 0 },
            ]);
            expect(await grid.locator('.hit-byline').first().innerText()).toBe('Team \u00b7 1.2M downloads');

            await button(grid.getByRole('article', { name: 'Sodium' }), 'Install').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Installed Sodium (1 file) into Vorn Default.']));
            await answer(page, 'modrinth_install_content', { value: { installed: ['iris.jar', 'sodium.jar'], warnings: ['x'] } });
            await button(grid.getByRole('article', { name: 'Iris' }), 'Install').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Installed Iris (2 files) into Vorn Default.']));
            expect((await calls(page, 'modrinth_install_content'))[1]).toEqual({ projectId: 'iris', instanceId: 'vorn-default' });

            // Two searches in flight: the older answer, arriving last, is dropped.
            await hold(page, 'modrinth_search');
            await page.getByLabel('Search Modrinth').fill('iris');
            await button(page, 'Shaders').click();
            expect(await page.getByLabel('Search Modrinth').getAttribute('placeholder')).toBe('Search Modrinth shaders (Sodium, Iris, Lithium, Mod Menu...)');
            await button(page, 'Resource Packs').click();
            await eventually(async () => expect((await held(page)).length).toBe(2));
            expect((await held(page)).map(([, a]) => [a.projectType, a.loader, a.query])).toEqual([
              ['shader', 'all', 'iris'],
              ['resourcepack', 'all', 'iris'],
            ]);
            await release(page, 1, { hits: [hit('fresh', 'Fresh Animations')], total: 1 });
            await eventually(async () => expect(await grid.locator('h3').allInnerTexts()).toEqual(['Fresh Animations']));
            await release(page, 0, { hits: [hit('complementary', 'Complementary Shaders')], total: 1 });
            await eventually(async () => expect((await held(page)).length).toBe(0));
            expect(await grid.locator('h3').allInnerTexts()).toEqual(['Fresh Animations']);
            expect(await page.getByText('Searching Modrinth...').count()).toBe(0);
            await page.evaluate(() => (window.__handlers = {}));

            // A new selected instance searches again for its version and loader.
            await page.locator('.instance-card', { hasText: 'Snapshot Playground' }).click();
            await nav(page, 'Mods');
            await eventually(async () => expect((await calls(page, 'modrinth_search')).at(-1)).toEqual({
              query: '',
              projectType: 'mod',
              loader: 'fabric',
              gameVersion: '26.1-snapshot-3',
              category: 'all',
              offset: 0,
            }));
            await shot(page, 'mods');
          },
        ),
    },
    {
      name: 'servers: blank adds send nothing, trimmed adds clear the form, remove, play server and its guard',
      run: () => {
        const server = (id, name, address, description = '') => ({ id, name, address, description, tags: [] });
        const list = [server('srv-a', 'Hypixel', 'mc.hypixel.net', 'Minigames'), server('srv-b', 'Local', 'localhost:25565')];
        return withPage(
          {
            ...healthy({ servers: list }),
            add_server: { value: [...list, server('srv-c', 'Cubecraft', 'play.cubecraft.net')] },
            remove_server: { value: [list[1]] },
            launch_instance: { value: 4242 },
          },
          {},
          async (page) => {
            await nav(page, 'Servers');
            const grid = page.getByTestId('server-list');
            expect(await grid.locator('h3').allInnerTexts()).toEqual(['Hypixel', 'Local']);
            expect(await grid.locator('.server-description').allInnerTexts()).toEqual(['Minigames']);

            await page.getByLabel('Server name').fill('   ');
            await page.getByLabel('Address').fill('  ');
            await button(page, 'Add').click();
            await page.getByLabel('Server name').fill('  Cubecraft ');
            await page.getByLabel('Address').fill(' play.cubecraft.net  ');
            await button(page, 'Add').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Server added.']));
            expect(await calls(page, 'add_server')).toEqual([{ name: 'Cubecraft', address: 'play.cubecraft.net', description: '' }]);
            expect(await grid.locator('h3').allInnerTexts()).toEqual(['Hypixel', 'Local', 'Cubecraft']);
            for (const label of ['Server name', 'Address', 'Notes']) expect(await page.getByLabel(label).inputValue()).toBe('');

            // A refusal keeps the inputs.
            await answer(page, 'add_server', { error: 'Server address is empty' });
            await page.getByLabel('Server name').fill('X');
            await page.getByLabel('Address').fill('y');
            await button(page, 'Add').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Server address is empty']));
            expect(await page.getByLabel('Server name').inputValue()).toBe('X');

            await button(grid.getByRole('article', { name: 'Hypixel' }), 'Remove').click();
            await eventually(async () => expect(await grid.locator('h3').allInnerTexts()).toEqual(['Local']));
            expect(await calls(page, 'remove_server')).toEqual([{ serverId: 'srv-a' }]);
            await shot(page, 'servers');

            await button(grid, 'Play Server').click();
            await eventually(async () => expect(await view(page)).toBe('home'));
            expect(await calls(page, 'launch_instance')).toEqual([{ instanceId: 'vorn-default', quickPlayServer: 'localhost:25565', withVornVisuals: null }]);

            // While the selected instance runs, Play Server is disabled.
            await page.evaluate(() =>
              window.__vornMock.emit('launch-progress', { instanceId: 'vorn-default', step: 'running', progress: 100, detail: '', subDetail: '' }),
            );
            await nav(page, 'Servers');
            await eventually(async () => expect(await disabled(button(grid, 'Play Server'))).toBe(true));
          },
        );
      },
    },
    {
      name: 'servers: an empty list shows nothing; no instance shows no screen',
      run: async () => {
        await withPage(healthy({ servers: [] }), {}, async (page) => {
          await nav(page, 'Servers');
          expect(await page.getByTestId('server-list').innerHTML()).toBe('');
        });
        await withPage(healthy({ instances: [], running: [] }), {}, async (page) => {
          for (const name of ['Servers', 'Mods']) {
            await nav(page, name);
            expect(await page.getByTestId('content').innerHTML()).toBe('');
          }
        });
      },
    },
    {
      name: 'versions: type and text filters, at most 60 rows, the empty text, quick create',
      run: () => {
        const versions = [
          { id: '26.1-snapshot-3', type: 'snapshot', url: '', releaseTime: '2026-01-20T10:00:00+00:00' },
          { id: 'b1.7.3', type: 'old_beta', url: '', releaseTime: '' },
          ...Array.from({ length: 70 }, (_, i) => ({ id: `1.${70 - i}`, type: 'release', url: '', releaseTime: '2020-05-01T00:00:00+00:00' })),
        ];
        return withPage(
          {
            ...healthy(),
            get_minecraft_versions: { value: versions },
            create_instance: { value: instance('inst-q', 'Minecraft 1.21', { mcVersion: '1.21' }) },
          },
          {},
          async (page) => {
            await nav(page, 'Versions');
            const rows = page.getByTestId('version-row');
            await eventually(async () => expect(await rows.count()).toBe(60));
            expect(await button(page, 'Releases').getAttribute('aria-pressed')).toBe('true');
            expect(await rows.first().locator('.version-id').innerText()).toBe('1.70');
            await button(page, 'Snapshots').click();
            expect(await rows.locator('.version-id').allInnerTexts()).toEqual(['26.1-snapshot-3']);
            expect(await rows.locator('.version-date').innerText()).toBe(
              await page.evaluate(() => new Date('2026-01-20T10:00:00+00:00').toLocaleDateString()),
            );
            await button(page, 'All').click();
            expect(await rows.locator('.version-id').first().innerText()).toBe('26.1-snapshot-3');
            expect((await rows.locator('.version-id').allInnerTexts())[1]).toBe('b1.7.3');
            await page.getByLabel('Filter Minecraft versions').fill('1.2');
            expect(await rows.locator('.version-id').allInnerTexts()).toEqual(['1.29', '1.28', '1.27', '1.26', '1.25', '1.24', '1.23', '1.22', '1.21', '1.20', '1.2']);
            await page.getByLabel('Filter Minecraft versions').fill('nothing');
            expect(await page.getByText('Loading Mojang manifest...').count()).toBe(1);
            await page.getByLabel('Filter Minecraft versions').fill('1.21');
            await shot(page, 'versions');
            await page.getByRole('button', { name: 'New Instance 1.21', exact: true }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Created instance for 1.21!']));
            expect(await calls(page, 'create_instance')).toEqual([
              { input: { name: 'Minecraft 1.21', mcVersion: '1.21', loader: 'fabric', loaderVersion: '', icon: 'vorn' } },
            ]);
            expect(await view(page)).toBe('home');
            expect(await page.locator('.instance-card.active .instance-card-name').innerText()).toBe('Minecraft 1.21');
          },
        ).then(() =>
          withPage({ ...healthy(), get_minecraft_versions: { error: 'offline' } }, {}, async (page) => {
            await nav(page, 'Versions');
            expect(await page.getByText('Loading Mojang manifest...').count()).toBe(1);
            expect(await page.getByTestId('version-row').count()).toBe(0);
          }),
        );
      },
    },
    {
      name: 'wardrobe: default figure for offline, skins read back from the canvas, capes one request at a time',
      run: async () => {
        const [modern, legacy] = await makeSkins(browser);
        const pixel = skinPixel;
        const from = skinSource;
        const drawn = (page) => page.getByTestId('skin-preview').getAttribute('data-drawn');

        await withPage(healthy(), {}, async (page) => {
          await nav(page, 'Wardrobe');
          const canvas = page.getByTestId('skin-preview');
          expect([await canvas.getAttribute('width'), await canvas.getAttribute('height')]).toEqual(['128', '256']);
          expect(await canvas.evaluate((c) => c.getContext('2d').imageSmoothingEnabled)).toBe(false);
          expect(await canvas.evaluate((c) => getComputedStyle(c).imageRendering)).toBe('pixelated');
          await eventually(async () => expect(await drawn(page)).toBe('default-front'));
          expect(await pixel(page, 5, 3)).toEqual([255, 255, 255, 255]);
          expect(await pixel(page, 6, 3)).toEqual([0x4f, 0x46, 0xe5, 255]);
          expect(await page.locator('.preview-name').innerText()).toBe('Player');
          expect(await page.locator('.preview-type').innerText()).toBe('Offline Profile');
          for (const name of ['Sync Skin from Mojang', 'Hide Cape']) expect(await button(page, name).count()).toBe(0);
          expect(await page.getByText('Sign in with Microsoft for live skins & capes').count()).toBe(1);
          await button(page, 'Back').click();
          await eventually(async () => expect(await drawn(page)).toBe('default-back'));
          expect(await pixel(page, 5, 3)).toEqual([0x3e, 0x27, 0x23, 255]);
          await page.locator('.capes-card').getByRole('button', { name: 'Sign in with Microsoft' }).click();
          await eventually(async () => expect(await page.getByRole('dialog', { name: 'Sign in with Microsoft' }).count()).toBe(1));
          expect((await calls(page, 'get_account_texture')).length).toBe(0);
        });

        const capes = [
          { id: 'c-pan', name: 'Pan', url: '', active: true },
          { id: 'c-mig', name: 'Migrator', url: '', active: false },
        ];
        const steve = { ...accounts[1], skinUrl: 'https://textures.invalid/skin', capes };
        await withPage(
          {
            ...healthy({ accounts: [accounts[0], steve], settings: settings({ activeAccountId: steve.id }) }),
            get_account_texture: { value: modern },
            equip_cape: { value: { ...steve, capes: capes.map((c) => ({ ...c, active: c.id === 'c-mig' })) } },
          },
          {},
          async (page) => {
            await nav(page, 'Wardrobe');
            await eventually(async () => expect(await drawn(page)).toBe('skin-front'));
            expect(await calls(page, 'get_account_texture')).toEqual([{ accountId: 'ms-0123456789', kind: 'skin' }]);
            expect(await page.locator('.preview-type').innerText()).toBe('Microsoft Account');
            // 64 x 64: the sleeve and trouser layers in front, the separate left limbs.
            for (const [cell, src] of [
              [[5, 1], [41, 9]],
              [[1, 10], [45, 38]],
              [[13, 10], [53, 54]],
              [[5, 21], [5, 37]],
              [[9, 21], [5, 53]],
            ]) expect(await pixel(page, ...cell), `front cell ${cell}`).toEqual(from(...src));
            await button(page, 'Back').click();
            await eventually(async () => expect(await drawn(page)).toBe('skin-back'));
            for (const [cell, src] of [
              [[5, 10], [33, 38]],
              [[13, 10], [53, 22]],
              [[1, 10], [45, 54]],
              [[9, 21], [13, 21]],
              [[5, 21], [29, 53]],
            ]) expect(await pixel(page, ...cell), `back cell ${cell}`).toEqual(from(...src));
            expect((await calls(page, 'get_account_texture')).length).toBe(1);
            await shot(page, 'wardrobe-skin-back');

            // Capes: the active one reads "Active" and is disabled; one request at a time.
            const pan = page.locator('.cape-card', { hasText: 'Pan' });
            expect(await pan.locator('.cape-state').innerText()).toBe('Equipped');
            expect(await disabled(button(pan, 'Active'))).toBe(true);
            await hold(page, 'equip_cape');
            await button(page.locator('.cape-card', { hasText: 'Migrator' }), 'Equip').click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            expect(await disabled(button(page, 'Hide Cape'))).toBe(true);
            expect(await disabled(button(page.locator('.cape-card', { hasText: 'Migrator' }), 'Equip'))).toBe(true);
            await release(page, 0, await page.evaluate(() => window.__mockResponses.equip_cape.value));
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Cape updated on your Mojang profile!']));
            expect(await page.locator('.cape-card', { hasText: 'Migrator' }).locator('.cape-state').innerText()).toBe('Equipped');
            expect(await disabled(button(page, 'Hide Cape'))).toBe(false);
            await page.evaluate(() => (window.__handlers = {}));
            await answer(page, 'equip_cape', { error: 'Cape not owned' });
            await button(page, 'Hide Cape').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Cape not owned']));
            expect((await calls(page, 'equip_cape')).map((a) => a.capeId)).toEqual(['c-mig', 'none']);

            // Sync loads again; an old-layout skin reuses the right limbs, unmirrored.
            await answer(page, 'get_account_texture', { value: legacy });
            await button(page, 'Front').click();
            await button(page, 'Sync Skin from Mojang').click();
            await eventually(async () => expect(await pixel(page, 13, 10)).toEqual(from(45, 22)));
            expect(await pixel(page, 1, 10)).toEqual(from(45, 22));
            expect(await pixel(page, 9, 21)).toEqual(from(5, 21));
            await button(page, 'Back').click();
            await eventually(async () => expect(await pixel(page, 1, 10)).toEqual(from(53, 22)));
            expect(await pixel(page, 5, 21)).toEqual(from(13, 21));

            // A refused texture shows the default figure, without a message.
            await answer(page, 'get_account_texture', { error: 'Texture download failed' });
            const before = (await shownToasts(page)).length;
            await button(page, 'Sync Skin from Mojang').click();
            await eventually(async () => expect(await drawn(page)).toBe('default-back'));
            expect((await shownToasts(page)).length).toBe(before);
          },
        );
        // A Microsoft account without a skin address asks nothing; without capes it says so.
        await withPage(
          healthy({ accounts: [{ ...accounts[1], skinUrl: '' }], settings: settings({ activeAccountId: accounts[1].id }) }),
          {},
          async (page) => {
            await nav(page, 'Wardrobe');
            await eventually(async () => expect(await drawn(page)).toBe('default-front'));
            expect(await page.getByText('No capes were returned for this Microsoft account.').count()).toBe(1);
            expect((await calls(page, 'get_account_texture')).length).toBe(0);
          },
        );
      },
    },
    {
      name: 'settings: sections, account chips with rename, remove and add, the active account after a removal',
      run: () => {
        const third = { id: 'offline-c3', username: 'Builder', uuid: 'u3', type: 'offline', tokenStatus: 'offline', skinUrl: '', capeUrl: '', capes: [] };
        return withPage(
          {
            ...healthy({ accounts: [...accounts, third], settings: settings({ activeAccountId: third.id }) }),
            rename_offline_account: { error: 'Offline names must be 3 to 16 characters' },
            remove_account: { value: [accounts[1], third] },
            create_offline: { value: { ...third, id: 'offline-d4', username: 'Newbie', uuid: 'u4' } },
            set_active_account: { value: null },
          },
          {},
          async (page) => {
            await page.getByRole('button', { name: 'Settings', exact: true }).click();
            const menu = page.getByRole('navigation', { name: 'Settings sections' });
            expect((await menu.getByRole('button').allInnerTexts()).map((t) => t.trim())).toEqual(['Account', 'Updates', 'Launcher', 'Network', 'Game & Java', 'About']);
            expect(await menu.getByRole('button', { name: 'Account' }).getAttribute('aria-current')).toBe('true');
            expect(await page.locator('.account-card-name').innerText()).toBe('Builder');
            const chips = page.getByTestId('account-chips');
            expect(await chips.getByRole('button', { name: /^Remove/ }).count()).toBe(3);
            expect(await chips.getByRole('button', { name: /^Rename/ }).count()).toBe(2);
            await shot(page, 'settings-account');

            // A refused rename keeps the field open; Enter and the blur after it send one call.
            await chips.getByRole('button', { name: 'Rename Player' }).click();
            const field = chips.getByLabel('New name for Player');
            expect(await field.evaluate((e) => e === document.activeElement)).toBe(true);
            await field.fill('ab');
            await field.press('Enter');
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Offline names must be 3 to 16 characters']));
            expect(await field.count()).toBe(1);
            await answer(page, 'rename_offline_account', { value: { ...accounts[0], username: 'Alex' } });
            await field.fill('  Alex ');
            await field.press('Enter');
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Renamed to "Alex"']));
            expect(await calls(page, 'rename_offline_account')).toEqual([
              { accountId: 'offline-a1b2c3d4', newName: 'ab' },
              { accountId: 'offline-a1b2c3d4', newName: 'Alex' },
            ]);
            expect(await chips.locator('.chip-name').allInnerTexts()).toEqual(['Alex', 'Aurelia_Sky', 'Builder']);
            // Leaving the field commits too; an empty text ends without a call.
            await chips.getByRole('button', { name: 'Rename Alex' }).click();
            await chips.getByLabel('New name for Alex').fill('   ');
            await page.locator('.settings-title').click();
            await eventually(async () => expect(await chips.getByLabel('New name for Alex').count()).toBe(0));
            expect((await calls(page, 'rename_offline_account')).length).toBe(2);

            // Removing another account keeps the active one on the page.
            await chips.getByRole('button', { name: 'Remove Alex' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['info', 'Account removed.']));
            expect(await chips.locator('.chip-name').allInnerTexts()).toEqual(['Aurelia_Sky', 'Builder']);
            expect(await page.locator('.account-card-name').innerText()).toBe('Builder');
            expect(await page.locator('.account-pill-name').innerText()).toBe('Builder');

            // Clicking a name activates it.
            await chips.getByRole('button', { name: 'Aurelia_Sky', exact: true }).click();
            await eventually(async () => expect(await page.locator('.account-card-name').innerText()).toBe('Aurelia_Sky'));
            expect(await page.locator('.account-card .status-line, .account-card-text .status-line').first().innerText()).toBe(
              'Microsoft \u00b7 online servers, skins & capes',
            );
            expect(await calls(page, 'set_active_account')).toEqual([{ accountId: 'ms-0123456789' }]);

            // Removing the active account makes the first remaining one active.
            await answer(page, 'remove_account', { value: [third] });
            await chips.getByRole('button', { name: 'Remove Aurelia_Sky' }).click();
            await eventually(async () => expect(await chips.locator('.chip-name').allInnerTexts()).toEqual(['Builder']));
            expect(await page.locator('.account-card-name').innerText()).toBe('Builder');
            expect(await chips.getByRole('button', { name: /^Remove/ }).count()).toBe(0);

            // The typed name stays while another section is visited.
            await page.getByLabel('Add a name').fill('  Newbie ');
            await menu.getByRole('button', { name: 'Updates' }).click();
            await menu.getByRole('button', { name: 'Account' }).click();
            expect(await page.getByLabel('Add a name').inputValue()).toBe('  Newbie ');
            await button(page, 'Add').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Added offline profile "Newbie"']));
            expect(await calls(page, 'create_offline')).toEqual([{ username: 'Newbie' }]);
            expect(await page.getByLabel('Add a name').inputValue()).toBe('');
            expect(await page.locator('.account-card-name').innerText()).toBe('Newbie');
            // Blank names send nothing.
            await page.getByLabel('Add a name').fill('   ');
            await button(page, 'Add').click();
            expect((await calls(page, 'create_offline')).length).toBe(1);
          },
        );
      },
    },
    {
      name: 'settings: updates, feed and switches, appearance and accent, network, Java and RAM, about',
      run: () =>
        withPage(
          {
            ...healthy(),
            check_updates: { value: { ...upToDate, reachable: false, error: 'Could not reach the update server' } },
            list_java_runtimes: { value: [] },
            install_java_runtime: { value: { path: '/data/runtimes/jdk-21/bin/java', major: 21, versionText: '21.0.5', managed: true } },
            open_data_folder: { error: 'no opener' },
          },
          {},
          async (page) => {
            await page.getByRole('button', { name: 'Settings', exact: true }).click();
            const menu = page.getByRole('navigation', { name: 'Settings sections' });
            // The release on the Account section tells the same update state as the Updates section.
            const releaseStatus = page.getByTestId('release-status');
            expect(await releaseStatus.innerText()).toBe('Offline / update server unreachable');
            await menu.getByRole('button', { name: 'Updates' }).click();
            const status = page.getByTestId('update-status');
            // The start-up check answered unreachable.
            expect(await status.innerText()).toBe('Offline / update server unreachable');
            expect(await page.locator('.update-status-text .hint').innerText()).toBe(
              'Launcher v1.1.0 \u00b7 Visuals 1.21.11: 2.0.0 \u00b7 Visuals 26.x: 1.0.0',
            );
            // The feed URL is saved per keystroke, as typed.
            const feed = page.getByLabel('Update Feed URL (manifest.json)');
            expect(await feed.getAttribute('placeholder')).toBe('https://vornlauncher.net/updates/manifest.json');
            await feed.pressSequentially(' http://localhost:8080/m.json');
            await eventually(async () =>
              expect((await calls(page, 'save_launcher_settings')).at(-1).newSettings.updateManifestUrl).toBe(' http://localhost:8080/m.json'),
            );
            await answer(page, 'check_updates', { value: { ...upToDate, installedMods: { '1.21.11': '2.1.0' } } });
            await hold(page, 'check_updates');
            await button(page, 'Check for Updates').click();
            await eventually(async () => expect(await disabled(button(page, 'Check for Updates'))).toBe(true));
            expect(await disabled(button(page, 'Test'))).toBe(true);
            expect((await held(page))[0][1]).toEqual({ overrideUrl: ' http://localhost:8080/m.json' });
            await menu.getByRole('button', { name: 'Account' }).click();
            expect(await releaseStatus.innerText()).toBe('Checking for updates...');
            await release(page, 0, await page.evaluate(() => window.__mockResponses.check_updates.value));
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Vorn Launcher & Vorn Visuals are up to date!']));
            expect(await releaseStatus.innerText()).toBe('Up to date');
            await menu.getByRole('button', { name: 'Updates' }).click();
            expect(await status.innerText()).toBe('Up to date (SHA-256 verified)');
            expect(await page.locator('.update-status-text .hint').innerText()).toContain('Visuals 1.21.11: 2.1.0');
            await page.evaluate(() => (window.__handlers = {}));
            const autoInstall = page.getByRole('switch', { name: 'Install new versions automatically' });
            expect(await autoInstall.getAttribute('aria-checked')).toBe('false');
            await autoInstall.click();
            await eventually(async () => expect(await autoInstall.getAttribute('aria-checked')).toBe('true'));
            expect((await calls(page, 'save_launcher_settings')).at(-1).newSettings.autoInstallUpdates).toBe(true);
            await page.getByRole('switch', { name: 'Delete old versions automatically' }).click();
            await eventually(async () => expect((await calls(page, 'save_launcher_settings')).at(-1).newSettings.autoDeleteOldVersions).toBe(false));
            await shot(page, 'settings-updates');

            await menu.getByRole('button', { name: 'Launcher' }).click();
            // Each choice keeps its label on one line ("First Light" would break without room of its own).
            const labelLines = await page.locator('.segmented-btn').evaluateAll((els) =>
              els.map((e) => {
                const range = document.createRange();
                range.selectNodeContents(e);
                return `${e.innerText}:${new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size}`;
              }),
            );
            expect(labelLines).toEqual(['Dark:1', 'Light:1', 'System:1', 'Horizon:1', 'First Light:1']);
            await button(page, 'Light').click();
            await eventually(async () => expect(await page.evaluate(() => document.documentElement.dataset.appearance)).toBe('light'));
            await button(page, 'First Light').click();
            await button(page, '#10B981').click();
            // The chosen swatch and the typed field settle together.
            const accent = page.getByLabel('Accent colour');
            await eventually(async () =>
              expect([await button(page, '#10B981').getAttribute('aria-pressed'), await accent.inputValue()]).toEqual(['true', '#10B981']),
            );
            const saves = async () => (await calls(page, 'save_launcher_settings')).length;
            const n = await saves();
            await accent.fill('12ab34');
            await page.locator('.settings-title').click();
            await accent.fill('#12ab34');
            expect(await saves()).toBe(n);
            await page.locator('.settings-title').click();
            await eventually(async () => expect((await calls(page, 'save_launcher_settings')).at(-1).newSettings.accentColor).toBe('#12ab34'));
            const last = (await calls(page, 'save_launcher_settings')).at(-1).newSettings;
            expect([last.appearance, last.theme, last.defaultJvmPreset, last.msTenant]).toEqual(['light', 'first-light', 'velgar', 'consumers']);
            await shot(page, 'settings-launcher-light');
            await button(page, 'Dark').click();

            await menu.getByRole('button', { name: 'Network' }).click();
            expect(await page.getByLabel('CurseForge API Key (optional)').getAttribute('type')).toBe('password');
            await page.getByLabel('Microsoft Azure Client ID').fill('');
            await eventually(async () => expect((await calls(page, 'save_launcher_settings')).at(-1).newSettings.msClientId).toBe(''));

            await menu.getByRole('button', { name: 'Game & Java' }).click();
            await eventually(async () => expect(await page.getByTestId('java-list').innerText()).toContain('No local Java runtimes detected yet.'));
            await hold(page, 'install_java_runtime');
            await button(page, 'Install Temurin Java 21').click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            for (const major of [8, 17, 21, 25]) expect(await disabled(button(page, `Install Temurin Java ${major}`))).toBe(true);
            // The install keeps the four buttons locked across a visit to another section.
            await menu.getByRole('button', { name: 'About' }).click();
            await menu.getByRole('button', { name: 'Game & Java' }).click();
            await eventually(async () => expect((await calls(page, 'list_java_runtimes')).length).toBe(2));
            for (const major of [8, 17, 21, 25]) expect(await disabled(button(page, `Install Temurin Java ${major}`))).toBe(true);
            await answer(page, 'list_java_runtimes', {
              value: [
                { path: '/data/runtimes/jdk-21/bin/java', major: 21, versionText: '21.0.5', managed: true },
                { path: '/usr/lib/jvm/java-17/bin/java', major: 17, versionText: '17.0.2', managed: false },
              ],
            });
            await release(page, 0, await page.evaluate(() => window.__mockResponses.install_java_runtime.value));
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Installed Adoptium Temurin Java 21!']));
            await eventually(async () => expect(await page.locator('.java-row b').allInnerTexts()).toEqual(['Java 21 (Vorn Managed)', 'Java 17']));
            expect((await calls(page, 'list_java_runtimes')).length).toBe(3);
            await page.evaluate(() => (window.__handlers = {}));
            // A failed rescan keeps the list; each entry of the section asks again, and a failed fetch then keeps it too.
            await answer(page, 'list_java_runtimes', { error: 'scan failed' });
            await button(page, 'Rescan').click();
            await menu.getByRole('button', { name: 'About' }).click();
            await menu.getByRole('button', { name: 'Game & Java' }).click();
            await eventually(async () => expect((await calls(page, 'list_java_runtimes')).length).toBe(5));
            await eventually(async () => expect(await page.getByTestId('java-list').getAttribute('aria-busy')).toBe('false'));
            expect(await page.locator('.java-row b').allInnerTexts()).toEqual(['Java 21 (Vorn Managed)', 'Java 17']);
            const slider = page.getByLabel('Default RAM Allocation');
            await slider.focus();
            for (let i = 0; i < 8; i++) await slider.press('ArrowRight');
            await eventually(async () => expect(await page.locator('.ram-value').innerText()).toBe('8.0 GB'));
            // Saves go one at a time (the newest waiting edit next), so each is a step of 512 on the way up, ending at 8192.
            const ram = (await calls(page, 'save_launcher_settings')).map((c) => c.newSettings.defaultRamMb).filter((v) => v !== 4096);
            expect(ram.at(-1)).toBe(8192);
            expect(ram.every((v, i) => v % 512 === 0 && v > 4096 && (i === 0 || v > ram[i - 1]))).toBe(true);
            await page.getByRole('switch', { name: 'Backup configs on launch' }).click();
            await eventually(async () => expect((await calls(page, 'save_launcher_settings')).at(-1).newSettings.backupConfigsOnLaunch).toBe(false));
            await shot(page, 'settings-game');

            await menu.getByRole('button', { name: 'About' }).click();
            expect(await page.locator('.data-dir').innerText()).toBe('Data directory: /home/player/.local/share/Vorn');
            // A failed opening is silent.
            const before = (await shownToasts(page)).length;
            await button(page, 'Open Vorn Data Folder').click();
            await eventually(async () => expect((await calls(page, 'open_data_folder')).length).toBe(1));
            expect((await shownToasts(page)).length).toBe(before);
          },
        ),
    },
    {
      name: 'sign-in: code, copy, open, polling to success; errors; plain-text address; a late success still counts',
      run: async () => {
        const signedIn = { id: 'ms-new0000001', username: 'Notch', uuid: 'u2', type: 'microsoft', tokenStatus: 'valid', skinUrl: '', capeUrl: '', capes: [] };
        const code = { flowId: 'flow000001', userCode: 'ABCD-1234', verificationUri: 'https://www.microsoft.com/link', interval: 1 };
        await withPage(
          { ...healthy(), begin_ms_login: { value: code } },
          { permissions: ['clipboard-read', 'clipboard-write'] },
          async (page) => {
            await hold(page, 'poll_ms_login');
            await page.getByTestId('account-pill').click();
            await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            const dialog = page.getByRole('dialog', { name: 'Sign in with Microsoft' });
            await eventually(async () => expect(await dialog.locator('.user-code').innerText()).toBe('ABCD-1234'));
            expect(await dialog.locator('.signin-status').innerText()).toBe('Waiting for you to approve sign-in in your browser...');
            await button(dialog, 'Copy').click();
            await eventually(async () => expect(await dialog.getByRole('button', { name: 'Copied' }).count()).toBe(1));
            expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('ABCD-1234');
            await page.evaluate(() => navigator.clipboard.writeText('other'));
            await button(dialog, ' Open https://www.microsoft.com/link').click();
            await eventually(async () =>
              expect((await shellCalls(page)).filter(([op]) => op === 'opener.open_url')).toEqual([['opener.open_url', { url: 'https://www.microsoft.com/link' }]]),
            );
            expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('ABCD-1234');
            // "Copied" goes back to "Copy" by itself.
            await eventually(async () => expect(await dialog.getByRole('button', { name: 'Copy', exact: true }).count()).toBe(1), 6000);
            await shot(page, 'signin-code');

            // Pending, then success: one poll at a time, each after the previous answer.
            await eventually(async () => expect((await held(page)).length).toBe(1));
            expect((await held(page))[0][1]).toEqual({ flowId: 'flow000001' });
            await release(page, 0, { status: 'pending', message: null, account: null });
            await eventually(async () => expect((await held(page)).length).toBe(1));
            expect((await calls(page, 'poll_ms_login')).length).toBe(2);
            await release(page, 0, { status: 'success', message: null, account: signedIn });
            await eventually(async () => expect(await dialog.count()).toBe(0));
            expect(await lastToast(page)).toEqual(['success', 'Signed in as Notch!']);
            // The same player's older entry is replaced and the new account is active.
            expect(await page.locator('.account-pill-name').innerText()).toBe('Notch');
            await page.getByTestId('account-pill').click();
            expect(await page.getByRole('menu', { name: 'Accounts' }).locator('.account-row b').allInnerTexts()).toEqual(['Player', 'Notch']);
            await page.mouse.click(700, 500);

            // An expired flow without a message; a new opening starts a new flow.
            await page.getByTestId('account-pill').click();
            await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            await release(page, 0, { status: 'expired', message: '', account: null });
            await eventually(async () => expect(await dialog.getByRole('alert').innerText()).toBe('Sign-in expired'));
            expect(await dialog.locator('.user-code').count()).toBe(0);
            await button(dialog, 'Cancel').click();
            expect((await calls(page, 'begin_ms_login')).length).toBe(2);

            // Closed while a poll is on its way: a late success is applied; any other late answer is dropped.
            await page.getByTestId('account-pill').click();
            await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            await dialog.getByRole('button', { name: 'Close', exact: true }).click();
            expect(await dialog.count()).toBe(0);
            await release(page, 0, { status: 'success', message: null, account: { ...signedIn, id: 'ms-new0000002', username: 'Jeb', uuid: 'u9' } });
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Signed in as Jeb!']));
            expect(await page.locator('.account-pill-name').innerText()).toBe('Jeb');
            expect(await dialog.count()).toBe(0);
            await page.getByTestId('account-pill').click();
            await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            await page.locator('.modal-overlay').click({ position: { x: 10, y: 10 } });
            const count = (await shownToasts(page)).length;
            await release(page, 0, { status: 'denied', message: 'Denied by user', account: null });
            expect((await calls(page, 'poll_ms_login')).length).toBe(5);
            expect((await shownToasts(page)).length).toBe(count);
            expect(await dialog.count()).toBe(0);
          },
        );
        // A verification address that is not a web address is shown as text and never opened; a refused begin shows its text.
        await withPage(
          { ...healthy(), begin_ms_login: { value: { ...code, verificationUri: 'javascript:alert(1)' } }, poll_ms_login: { value: { status: 'pending', message: null, account: null } } },
          {},
          async (page) => {
            await page.getByTestId('account-pill').click();
            await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            const dialog = page.getByRole('dialog', { name: 'Sign in with Microsoft' });
            await eventually(async () => expect(await dialog.getByTestId('verification-text').innerText()).toBe('javascript:alert(1)'));
            expect(await dialog.getByRole('button', { name: /Open/ }).count()).toBe(0);
            await button(dialog, 'Cancel').click();
            await answer(page, 'begin_ms_login', { error: 'Microsoft sign-in is not configured' });
            await page.getByTestId('account-pill').click();
            await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            await eventually(async () => expect(await dialog.getByRole('alert').innerText()).toBe('Microsoft sign-in is not configured'));
            expect((await shellCalls(page)).filter(([op]) => op === 'opener.open_url')).toEqual([]);
          },
        );
      },
    },
    {
      name: 'sign-in dialog keeps focus inside and gives it back on closing',
      run: () =>
        withPage({ ...healthy(), begin_ms_login: { error: 'offline' } }, {}, async (page) => {
          await page.getByTestId('account-pill').click();
          await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
          const dialog = page.getByRole('dialog', { name: 'Sign in with Microsoft' });
          await eventually(async () => expect(await dialog.getByRole('alert').count()).toBe(1));
          expect(await dialog.getAttribute('aria-modal')).toBe('true');
          const focused = () => page.evaluate(() => document.activeElement?.textContent || document.activeElement?.getAttribute('aria-label'));
          expect(await focused()).toBe('Close');
          await page.keyboard.press('Tab');
          expect(await focused()).toBe('Cancel');
          await page.keyboard.press('Tab');
          expect(await focused()).toBe('Close');
          await page.keyboard.press('Shift+Tab');
          expect(await focused()).toBe('Cancel');
          await page.keyboard.press('Enter');
          expect(await dialog.count()).toBe(0);
          // The opener (the account menu's item) is gone, so focus is not stranded on a removed element.
          expect(await page.evaluate(() => document.contains(document.activeElement))).toBe(true);
          // From the Wardrobe the sign-in button gets the focus back.
          await nav(page, 'Wardrobe');
          const opener = page.locator('.capes-card').getByRole('button', { name: 'Sign in with Microsoft' });
          await opener.focus();
          await page.keyboard.press('Enter');
          await eventually(async () => expect(await dialog.count()).toBe(1));
          await page.keyboard.press('Escape');
          await eventually(async () => expect(await dialog.count()).toBe(0));
          expect(await opener.evaluate((e) => e === document.activeElement)).toBe(true);
        }),
    },
    {
      name: 'update dialog: mandatory, progress, failure with Recheck and Later, then success',
      run: () => {
        const item = (displayName, sizeBytes, patch = {}) => ({
          kind: 'mod', target: '1.21.11', displayName, currentVersion: '2.0.0', newVersion: '2.1.0', fileName: 'x.jar', url: '', parts: [], sha256: '', sizeBytes, ...patch,
        });
        const check = { ...upToDate, updateAvailable: true, mandatory: true, items: [item('Vorn Visuals 1.21.11', 1_572_864), item('Vorn Launcher', 512, { kind: 'launcher' })], releaseNotes: ['Faster <b>chunks</b>', 'New capes'] };
        return withPage(
          { ...healthy(), check_updates: { value: check }, install_updates: { error: 'Digest mismatch for vorn-visuals.jar' } },
          {},
          async (page) => {
            const dialog = page.getByRole('dialog', { name: 'Vorn Update Required' });
            await eventually(async () => expect(await dialog.count()).toBe(1));
            expect(await dialog.locator('.update-size').allInnerTexts()).toEqual(['1.5 MB', '512 B']);
            expect(await dialog.locator('.update-total').innerText()).toBe('Total download: 1.5 MB');
            expect(await dialog.locator('.whats-new li').allInnerTexts()).toEqual(['Faster <b>chunks</b>', 'New capes']);
            expect(await button(dialog, 'Later').count()).toBe(0);
            expect(await dialog.getByRole('button', { name: 'Close' }).count()).toBe(0);
            // The title bar stays usable above the dimmer.
            const top = await page.locator('.update-overlay').evaluate((e) => e.getBoundingClientRect().top);
            expect(top).toBe(40);
            await page.getByRole('button', { name: 'Minimize', exact: true }).click();
            await page.mouse.click(20, 300);
            expect(await dialog.count()).toBe(1);

            await hold(page, 'install_updates');
            await button(dialog, 'Update Now').click();
            await eventually(async () => expect(await disabled(button(dialog, 'Updating...'))).toBe(true));
            const emit = (p) => page.evaluate((p) => window.__vornMock.emit('update-progress', p), p);
            const progress = (percent, stage) => ({ stage, itemName: 'Vorn Visuals', itemIndex: 1, totalItems: 2, downloadedBytes: 0, totalBytes: 0, percent, detail: 'Downloading vorn-visuals.jar' });
            await emit(progress(0, 'download'));
            const fill = dialog.locator('.update-bar .progress-fill');
            await eventually(async () => expect(await fill.evaluate((e) => e.style.width)).toBe('4%'));
            expect(await dialog.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('0');
            expect(await dialog.locator('.update-progress .hint').innerText()).toBe('Item 1 of 2 \u00b7 download');
            await emit(progress(130, 'verify'));
            await eventually(async () => expect(await fill.evaluate((e) => e.style.width)).toBe('100%'));
            expect(await button(dialog, 'Later').count()).toBe(0);
            await shot(page, 'update-installing');
            await release(page, 0, undefined, 'Digest mismatch for vorn-visuals.jar');
            await eventually(async () => expect(await dialog.getByRole('alert').innerText()).toBe('Digest mismatch for vorn-visuals.jar'));
            // After a failure even a mandatory update can be put off.
            expect(await button(dialog, 'Recheck').count()).toBe(1);
            expect(await button(dialog, 'Later').count()).toBe(1);
            await shot(page, 'update-failed');
            await button(dialog, 'Recheck').click();
            await eventually(async () => expect((await calls(page, 'check_updates')).length).toBe(2));
            expect((await calls(page, 'check_updates'))[1]).toEqual({ overrideUrl: null });
            await eventually(async () => expect(await button(dialog, 'Later').count()).toBe(1));
            await button(dialog, 'Later').click();
            expect(await dialog.count()).toBe(0);

            // From Settings again; a successful installation closes the dialog and checks once more.
            await page.evaluate(() => (window.__handlers = {}));
            await answer(page, 'install_updates', { value: { updatedMods: ['1.21.11'], syncedInstances: ['Vorn Default', 'Second'], launcherRelaunching: false, message: 'Updated Vorn Visuals.' } });
            await page.getByRole('button', { name: 'Settings', exact: true }).click();
            expect(await page.getByTestId('release-status').innerText()).toBe('2 update(s) ready to install');
            await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: 'Updates' }).click();
            expect(await page.getByTestId('update-status').innerText()).toBe('2 update(s) ready to install');
            await button(page, 'Install Update').click();
            await answer(page, 'check_updates', { value: upToDate });
            await button(dialog, 'Update Now').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Updated Vorn Visuals. Synced Vorn Default, Second.']));
            expect(await dialog.count()).toBe(0);
            await eventually(async () => expect(await page.getByTestId('update-status').innerText()).toBe('Up to date (SHA-256 verified)'));
          },
        );
      },
    },
    {
      name: 'update dialog: optional update, later, and a relaunch that keeps Update Now locked',
      run: () => {
        const check = {
          ...upToDate,
          updateAvailable: true,
          items: [{ kind: 'launcher', target: 'launcher', displayName: 'Vorn Launcher', currentVersion: '1.1.0', newVersion: '1.2.0', fileName: '', url: '', parts: [], sha256: '', sizeBytes: 0 }],
        };
        return withPage(
          { ...healthy(), check_updates: { value: check }, install_updates: { value: { updatedMods: [], syncedInstances: [], launcherRelaunching: true, message: 'Restarting Vorn to finish the update...' } } },
          {},
          async (page) => {
            const dialog = page.getByRole('dialog', { name: 'Vorn Update Available' });
            await eventually(async () => expect(await dialog.count()).toBe(1));
            expect(await dialog.locator('.update-total').innerText()).toBe('Verified HTTPS update');
            expect(await dialog.locator('.update-size').count()).toBe(0);
            expect(await dialog.locator('.whats-new').count()).toBe(0);
            await button(dialog, 'Update Now').click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['info', 'Restarting Vorn to finish the update...']));
            await eventually(async () => expect(await disabled(dialog.locator('.update-primary'))).toBe(true));
            expect(await dialog.count()).toBe(1);
            await page.evaluate(() =>
              window.__vornMock.emit('update-progress', { stage: 'complete', itemName: '', itemIndex: 1, totalItems: 1, downloadedBytes: 0, totalBytes: 0, percent: 100, detail: '' }),
            );
            await eventually(async () => expect((await dialog.locator('.update-primary').innerText()).trim()).toBe('Updated'));
            expect(await disabled(dialog.locator('.update-primary'))).toBe(true);
            expect((await calls(page, 'install_updates')).length).toBe(1);
            await button(dialog, 'Later').click();
            expect(await dialog.count()).toBe(0);
          },
        );
      },
    },
    {
      name: 'patch notes: the one entry with five highlights',
      run: () =>
        withPage(healthy(), {}, async (page) => {
          await nav(page, 'Patch notes');
          expect(await page.locator('.patch-title').innerText()).toBe('Patch notes');
          const entry = page.getByRole('article', { name: 'Vorn 1.0.0' });
          expect(await entry.locator('li').count()).toBe(5);
          expect(await entry.locator('li').nth(3).innerText()).toBe(
            'Microsoft OAuth 2.0 device-code authentication with AES-256-GCM token encryption plus instant offline profile switching.',
          );
        }),
    },
    {
      name: 'texts say what this build does: token protection, data and key files, the program, the desktop mode',
      run: () => {
        const check = {
          ...upToDate,
          updateAvailable: true,
          items: [{ kind: 'launcher', target: 'launcher', displayName: 'Vorn Launcher', currentVersion: '1.1.0', newVersion: '1.2.0', fileName: '', url: '', parts: [], sha256: '', sizeBytes: 0 }],
        };
        const code = { flowId: 'flow000001', userCode: 'ABCD-1234', verificationUri: 'https://www.microsoft.com/link', interval: 5 };
        return withPage({ ...healthy(), check_updates: { value: check }, begin_ms_login: { value: code } }, {}, async (page) => {
          const seen = [];
          const look = async () => seen.push(await page.locator('body').innerText());
          const section = (name) => page.locator('.settings-menu-item', { hasText: name }).click();
          const update = page.getByRole('dialog', { name: 'Vorn Update Available' });
          await eventually(async () => expect(await update.count()).toBe(1));
          expect(await update.locator('.verified-note').innerText()).toBe(
            'SHA-256 Verified & Account Safe: Every file is verified before installing. Your Microsoft account stays encrypted locally with AES-256-GCM and is never shared or touched by updates.',
          );
          await look();
          await button(update, 'Later').click();

          await page.getByRole('button', { name: 'Settings', exact: true }).click();
          expect(await page.getByRole('region', { name: 'Privacy' }).locator('p').innerText()).toBe(
            "Sign-in uses Microsoft's official OAuth 2.0 device-code flow at microsoft.com/link, so Vorn never sees your password. " +
              'Refresh tokens are encrypted per user with AES-256-GCM under a key only you can read (~/.config/vorn/token.key) in ' +
              '~/.local/share/Vorn/accounts.json, automatically redacted from game logs, and never sent to any update server or shared with other users.',
          );
          await look();
          await section('Updates');
          expect(await page.getByRole('region', { name: 'Update feed' }).locator('.hint').first().innerText()).toBe(
            'Leave blank to use the official Vorn website URL compiled into vorn-launcher, or paste a custom HTTPS (or localhost) manifest.json URL to test mod updates live.',
          );
          await look();
          await section('Launcher');
          expect(await page.locator('.settings-row', { hasText: 'Appearance' }).locator('.hint').innerText()).toBe(
            "Dark by default. System follows your desktop's light or dark mode.",
          );
          await look();

          await page.getByTestId('account-pill').click();
          await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
          const signIn = page.getByRole('dialog', { name: 'Sign in with Microsoft' });
          await eventually(async () => expect(await signIn.locator('.user-code').innerText()).toBe('ABCD-1234'));
          expect(await signIn.locator('.signin-subtitle').innerText()).toBe(
            'Official OAuth 2.0 device-code flow. Tokens stay encrypted with AES-256-GCM under your own key.',
          );
          await look();
          await button(signIn, 'Cancel').click();
          await nav(page, 'Patch notes');
          await look();
          for (const text of seen) expect(/Windows|DPAPI|LOCALAPPDATA|\.exe\b/.exec(text), 'a Windows-only name on screen').toBe(null);
        });
      },
    },
  ];
}

/** The same screens against the real command harness, with the loopback fake services behind it. */
export function harnessScreenTests({ browser, dist, screens }) {
  const onHarness = (options, body) => harnessRun(browser, dist, options, body);

  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const toasts = (page) => page.locator('.toast').evaluateAll((els) => els.map((e) => [e.dataset.kind, e.innerText]));
  const lastToast = async (page) => (await toasts(page)).at(-1);
  const chipNames = (page) => page.getByTestId('account-chips').locator('.chip-name').allInnerTexts();
  const openSettings = (page) => page.getByRole('button', { name: 'Settings', exact: true }).click();
  const signInAnswers = (skinBase64) => ({
    routes: [
      {
        method: 'POST',
        target: '/ms/consumers/oauth2/v2.0/devicecode',
        answers: [{ json: { device_code: 'DEV', user_code: 'WXYZ-1234', verification_uri: 'https://www.microsoft.com/link', interval: 1, expires_in: 900 } }],
      },
      { method: 'POST', target: '/ms/consumers/oauth2/v2.0/token', answers: [{ json: { access_token: 'MS-ACCESS', refresh_token: 'MS-REFRESH', expires_in: 3600 } }] },
      { method: 'POST', target: '/xbl/user/authenticate', answers: [{ json: { Token: 'XBL' } }] },
      { method: 'POST', target: '/xsts/xsts/authorize', answers: [{ json: { Token: 'XSTS', DisplayClaims: { xui: [{ uhs: 'H' }] } } }] },
      { method: 'POST', target: '/mcs/authentication/login_with_xbox', answers: [{ json: { access_token: 'MC', expires_in: 86400 } }] },
      {
        method: 'GET',
        target: '/mcs/minecraft/profile',
        answers: [
          {
            json: {
              id: 'a1b2c3d4e5f60718293a4b5c6d7e8f90',
              name: 'Steve_Tester',
              skins: [{ state: 'ACTIVE', url: '{{url}}/tex/skin' }],
              capes: [
                { id: 'cape-pan', alias: 'Pan', url: '{{url}}/tex/pan', state: 'INACTIVE' },
                { id: 'cape-mig', alias: 'Migrator', url: '{{url}}/tex/mig', state: 'ACTIVE' },
              ],
            },
          },
        ],
      },
      {
        method: 'PUT',
        target: '/mcs/minecraft/profile/capes/active',
        answers: [
          {
            json: {
              capes: [
                { id: 'cape-pan', alias: 'Pan', url: '{{url}}/tex/pan', state: 'ACTIVE' },
                { id: 'cape-mig', alias: 'Migrator', url: '{{url}}/tex/mig', state: 'INACTIVE' },
              ],
            },
          },
        ],
      },
      { method: 'GET', target: '/tex/skin', answers: [{ base64: skinBase64, contentType: 'image/png' }] },
    ],
  });
  const signInEnv = (url) => ({
    VORN_MS_LOGIN_URL: `${url}/ms`,
    VORN_XBL_AUTH_URL: `${url}/xbl`,
    VORN_XSTS_URL: `${url}/xsts`,
    VORN_MC_SERVICES_URL: `${url}/mcs`,
  });

  return [
    {
      name: 'real harness: offline accounts added, renamed and removed as the native side keeps them',
      run: () =>
        onHarness({}, async (page, { invoke }) => {
          await openSettings(page);
          await eventually(async () => expect(await chipNames(page)).toEqual(['Player']));
          await page.getByLabel('Add a name').fill(' Alex_01 ');
          await page.getByRole('button', { name: 'Add', exact: true }).click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Added offline profile "Alex_01"']));
          expect(await chipNames(page)).toEqual(['Player', 'Alex_01']);
          expect(await page.locator('.account-card-name').innerText()).toBe('Alex_01');

          // The native side refuses a short name; the field stays open with the message.
          await page.getByRole('button', { name: 'Rename Alex_01' }).click();
          const field = page.getByLabel('New name for Alex_01');
          await field.fill('ab');
          await field.press('Enter');
          await eventually(async () => expect((await lastToast(page))[0]).toBe('error'));
          expect(await field.count()).toBe(1);
          await field.fill('Alexis');
          await field.press('Enter');
          await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Renamed to "Alexis"']));

          // Removing the other account keeps Alexis active, on the page and natively.
          await page.getByRole('button', { name: 'Remove Player' }).click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['info', 'Account removed.']));
          expect(await chipNames(page)).toEqual(['Alexis']);
          const boot = await invoke('get_bootstrap');
          expect(boot.accounts.map((a) => a.username)).toEqual(['Alexis']);
          expect(boot.settings.activeAccountId).toBe(boot.accounts[0].id);
          expect(await page.locator('.account-pill-name').innerText()).toBe('Alexis');
          // A settings save from the page keeps the same active account.
          await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: 'Launcher' }).click();
          await page.getByRole('button', { name: 'Light', exact: true }).click();
          await eventually(async () => expect((await invoke('get_bootstrap')).settings.appearance).toBe('light'));
          expect((await invoke('get_bootstrap')).settings.activeAccountId).toBe(boot.accounts[0].id);
          await shot(page, 'harness-accounts');
        }),
    },
    {
      name: 'real harness: a Microsoft sign-in, its skin in the Wardrobe and a cape change',
      run: async () => {
        const [modern] = await makeSkins(browser);
        return onHarness({ script: signInAnswers(modern.replace(/^data:image\/png;base64,/, '')), env: signInEnv }, async (page, { invoke }) => {
          await page.getByTestId('account-pill').click();
          await page.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
          const dialog = page.getByRole('dialog', { name: 'Sign in with Microsoft' });
          await eventually(async () => expect(await dialog.locator('.user-code').innerText()).toBe('WXYZ-1234'), 8000);
          await shot(page, 'harness-signin-code');
          // The native side asks at least every 5 s; the dialog closes on success.
          await eventually(async () => expect(await dialog.count()).toBe(0), 20000);
          expect(await lastToast(page)).toEqual(['success', 'Signed in as Steve_Tester!']);
          expect(await page.locator('.account-pill-name').innerText()).toBe('Steve_Tester');
          expect(await page.locator('.account-pill-type').innerText()).toBe('Microsoft');
          const boot = await invoke('get_bootstrap');
          const steve = boot.accounts.find((a) => a.username === 'Steve_Tester');
          expect(steve.type).toBe('microsoft');
          expect(boot.settings.activeAccountId).toBe(steve.id);

          await page.locator('.nav-pill', { hasText: 'Wardrobe' }).click();
          const canvas = page.getByTestId('skin-preview');
          await eventually(async () => expect(await canvas.getAttribute('data-drawn')).toBe('skin-front'), 8000);
          expect(await skinPixel(page, 13, 10)).toEqual(skinSource(53, 54));
          expect(await skinPixel(page, 5, 1)).toEqual(skinSource(41, 9));
          const pan = page.locator('.cape-card', { hasText: 'Pan' });
          expect(await pan.locator('.cape-state').innerText()).toBe('Owned');
          await pan.getByRole('button', { name: 'Equip', exact: true }).click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Cape updated on your Mojang profile!']), 8000);
          expect(await pan.locator('.cape-state').innerText()).toBe('Equipped');
          expect(await page.locator('.cape-card', { hasText: 'Migrator' }).locator('.cape-state').innerText()).toBe('Owned');
          const after = (await invoke('get_bootstrap')).accounts.find((a) => a.id === steve.id);
          expect(after.capes.filter((c) => c.active).map((c) => c.id)).toEqual(['cape-pan']);
          await shot(page, 'harness-wardrobe');
        });
      },
    },
    {
      name: 'real harness: Mods searches Modrinth and installs a mod with its dependency',
      run: () => {
        const jar = (name) => {
          const bytes = Buffer.from(`PK fake jar ${name}`);
          return {
            file: {
              filename: name,
              url: `{{url}}/files/${name}`,
              primary: true,
              hashes: { sha1: createHash('sha1').update(bytes).digest('hex'), sha512: createHash('sha512').update(bytes).digest('hex') },
            },
            route: { method: 'GET', target: `/files/${name}`, answers: [{ base64: bytes.toString('base64') }] },
          };
        };
        const sodium = jar('sodium-fabric-0.6.jar');
        const api = jar('fabric-api-0.140.jar');
        const hit = { project_id: 'AANobbMI', slug: 'sodium', title: 'Sodium', description: 'A <b>fast</b> renderer', icon_url: '', downloads: 61234567, follows: 1, categories: [], project_type: 'mod', author: 'jellysquid3', versions: [] };
        return onHarness(
          {
            script: {
              routes: [
                { method: 'GET', target: '/v2/search', answers: [{ json: { hits: [hit], total_hits: 1 } }] },
                { method: 'GET', target: '/v2/project/AANobbMI', answers: [{ json: { id: 'AANobbMI', title: 'Sodium', project_type: 'mod' } }] },
                {
                  method: 'GET',
                  target: '/v2/project/AANobbMI/version',
                  answers: [{ json: [{ id: 'v1', files: [sodium.file], dependencies: [{ project_id: 'P7dR8mSH', dependency_type: 'required' }] }] }],
                },
                { method: 'GET', target: '/v2/project/P7dR8mSH/version', answers: [{ json: [{ id: 'v2', files: [api.file], dependencies: [] }] }] },
                sodium.route,
                api.route,
              ],
            },
            env: (url) => ({ VORN_MODRINTH_URL: url }),
          },
          async (page, { invoke, dataDir }) => {
            await page.locator('.nav-pill', { hasText: 'Mods' }).click();
            const grid = page.getByTestId('mod-hits');
            await eventually(async () => expect(await grid.locator('h3').allInnerTexts()).toEqual(['Sodium']), 8000);
            expect(await grid.locator('.hit-byline').innerText()).toBe('jellysquid3 \u00b7 61.2M downloads');
            expect(await grid.locator('.two-lines').innerText()).toBe('A <b>fast</b> renderer');
            const name = (await invoke('get_bootstrap')).instances[0].name;
            await grid.getByRole('button', { name: 'Install', exact: true }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', `Installed Sodium (2 files) into ${name}.`]), 10000);
            const files = readdirSync(join(dataDir, 'instances'), { recursive: true }).map(String).filter((f) => f.endsWith('.jar'));
            expect(files.map((f) => f.split('/').slice(-2).join('/')).sort()).toEqual(['mods/fabric-api-0.140.jar', 'mods/sodium-fabric-0.6.jar']);
            await shot(page, 'harness-mods');
          },
        );
      },
    },
    {
      name: 'real harness: Versions from a fake manifest',
      run: () =>
        onHarness(
          {
            script: {
              routes: [
                versionManifestRoute([
                  { id: 'b1.7.3', type: 'old_beta', url: '{{url}}/v/c.json', releaseTime: '2011-07-07T22:00:00+00:00' },
                ]),
              ],
            },
            env: (url) => ({ VORN_VERSION_MANIFEST_URL: url }),
          },
          async (page) => {
            await page.locator('.nav-pill', { hasText: 'Versions' }).click();
            const ids = () => page.getByTestId('version-row').locator('.version-id').allInnerTexts();
            await eventually(async () => expect(await ids()).toEqual(['1.21.11', '1.21.10']), 8000);
            await page.getByRole('button', { name: 'All', exact: true }).click();
            expect(await ids()).toEqual(['26.1-snapshot-3', '1.21.11', '1.21.10', 'b1.7.3']);
            await page.getByLabel('Filter Minecraft versions').fill('SNAP');
            expect(await ids()).toEqual(['26.1-snapshot-3']);
            await shot(page, 'harness-versions');
          },
        ),
    },
  ];
}
