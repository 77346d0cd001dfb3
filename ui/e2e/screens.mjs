// Browser tests of the content screens and the sign-in and update dialogs, against the mock native side.
// Commands answer from a table ({cmd: {value} | {error}}); a test may replace one by a function in the
// page (window.__handlers[cmd]) and hold answers back (window.__held) to see a busy state for as long as
// it wants, so nothing depends on timing.
import { join } from 'node:path';
import { accounts, healthy, instance, instances, settings, upToDate } from './fixtures.mjs';
import { VIEWPORT, eventually, expect, keepLocal } from './lib.mjs';

const initScript = ({ responses, shell }) => {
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

export function screenTests({ browser, serverUrl, screens }) {
  async function withPage(responses, options, body) {
    const { shell = {}, permissions = [] } = options;
    const context = await browser.newContext({ viewport: VIEWPORT, reducedMotion: 'reduce' });
    await keepLocal(context);
    if (permissions.length) await context.grantPermissions(permissions, { origin: serverUrl });
    await context.addInitScript(initScript, { responses, shell });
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
            const opened = (await shellCalls(page)).filter(([op]) => op === 'dialog.open').map(([, a]) => a.title);
            expect(opened).toEqual([
              'Select Modrinth (.mrpack) or CurseForge (.zip) Modpack',
              'Select Modrinth (.mrpack) or CurseForge (.zip) Modpack',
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
            const before = (await toasts(page)).length;
            await button(page, 'Import Modrinth (.mrpack)').click();
            await eventually(async () => expect((await shellCalls(page)).filter(([op]) => op === 'dialog.open').length).toBe(4));
            expect((await calls(page, 'import_modpack_archive')).length).toBe(2);
            expect(await disabled(button(page, 'Import Modrinth (.mrpack)'))).toBe(false);
            expect((await toasts(page)).length).toBe(before);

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
            await page.getByLabel('Loader').selectOption('neoforge');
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
      name: 'patch notes: the one entry with five highlights',
      run: () =>
        withPage(healthy(), {}, async (page) => {
          await nav(page, 'Patch notes');
          expect(await page.locator('.patch-title').innerText()).toBe('Patch notes');
          const entry = page.getByRole('article', { name: 'Vorn 1.0.0' });
          expect(await entry.locator('li').count()).toBe(5);
          expect(await entry.locator('li').nth(3).innerText()).toBe(
            'Microsoft OAuth 2.0 device-code authentication with Windows DPAPI encryption plus instant offline profile switching.',
          );
        }),
    },
  ];
}
