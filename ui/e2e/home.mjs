// Browser tests of the Home screen and the two instance dialogs against the mock native side (see
// screens.mjs for how answers are given, replaced and held back), then against the real command harness.
import { mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { healthy, instance, versionManifestRoute } from './fixtures.mjs';
import { onHarness } from './harness.mjs';
import { choose, eventually, expect, selectOptions, selectValue } from './lib.mjs';
import { withMockPage } from './screens.mjs';

const file = (fileName, displayName, patch = {}) => ({ fileName, displayName, enabled: true, sizeBytes: 2048, kind: 'mod', ...patch });
const world = (name, folder, patch = {}) => ({ name, folder, lastModified: '2026-01-02 10:00', sizeBytes: 5 * 1048576, ...patch });
const line = (i, level = 'info') => ({ instanceId: 'vorn-default', level, line: `line ${i}` });
const progress = (step, value, patch = {}) => ({ instanceId: 'vorn-default', step, progress: value, detail: `${step} detail`, subDetail: 'sub', ...patch });

/** Answers for a Home with content: two mods, a resource and a shader pack, one world. */
const withContent = (patch = {}) => ({
  ...healthy(patch),
  get_instance_worlds: { value: [world('Survival <b>One</b>', 'Survival One')] },
  toggle_mod_file: { value: null },
  remove_mod_file: { value: null },
  copy_local_mods: { value: 2 },
  get_crash_analysis: { value: { hasLog: true, hasCrash: true, cause: 'Out of memory', fix: 'Give it more RAM', logPath: '', crashPath: '', tail: [] } },
  open_instance_folder: { value: null },
  launch_instance: { value: 4242 },
  stop_instance: { value: true },
  set_instance_vorn_visuals: { value: instance('vorn-default', 'Vorn Default', { prepared: true, vornVisuals: true }) },
  create_instance: { value: instance('inst-new', 'Vorn Visuals 1.21.11', { vornVisuals: true }) },
});

const filesByKind = {
  mod: [file('sodium.jar', 'Sodium', { sizeBytes: 2 * 1048576 }), file('lithium.jar.disabled', 'Lithium', { enabled: false, sizeBytes: 1023 })],
  resourcepack: [file('faithful.zip', 'Faithful', { kind: 'resourcepack', sizeBytes: 1024 })],
  shaderpack: [file('bsl.zip', 'BSL', { kind: 'shaderpack', enabled: false })],
};

export function homeTests({ browser, serverUrl, screens }) {
  // get_instance_files answers by kind.
  const answerFilesByKind = (context) =>
    context.addInitScript((files) => {
      window.__handlers.get_instance_files = ({ kind }) => files[kind] ?? [];
    }, filesByKind);
  const withPage = (responses, options, body) =>
    withMockPage(browser, serverUrl, responses, { ...options, setup: answerFilesByKind }, body);

  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const calls = (page, command) =>
    page.evaluate((c) => window.__vornMock.calls.filter((x) => x.command === c).map((x) => x.args), command);
  const toasts = (page) => page.locator('.toast').evaluateAll((els) => els.map((e) => [e.dataset.kind, e.innerText]));
  const lastToast = async (page) => (await toasts(page)).at(-1);
  const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__vornMock.emit(e, p), [event, payload]);
  const held = (page) => page.evaluate(() => window.__held.map((h) => [h.cmd, h.args]));
  const release = (page, index, value, error) => page.evaluate(([i, v, e]) => window.__release(i, v, e), [index, value, error]);
  const hold = (page, cmd) => page.evaluate((c) => window.__hold(c), cmd);
  const answer = (page, cmd, response) => page.evaluate(([c, r]) => (window.__mockResponses[c] = r), [cmd, response]);
  const button = (scope, name) => scope.getByRole('button', { name, exact: true });
  const home = (page) => page.getByTestId('home');
  const tab = (page, name) => page.getByRole('tab', { name: new RegExp(`^${name}`) });
  const steps = (page) => page.locator('.home-step').evaluateAll((els) => els.map((e) => `${e.innerText}:${e.dataset.state}`));
  const playButton = (page) => home(page).locator('.home-play');

  return [
    {
      name: 'home: header, subtitle, launch progress through preparing, running, stopped and failed',
      run: () =>
        withPage(withContent({ instances: [instance('vorn-default', 'Vorn Default', { prepared: true, ramMb: 6144, vornVisuals: true, lastPlayed: '2026-03-01T10:00:00+00:00' })] }), {}, async (page) => {
          await eventually(async () => expect(await home(page).locator('.home-subtitle').innerText()).toContain('2 mods installed'));
          expect(await home(page).getByRole('heading', { level: 1 }).innerText()).toBe('Vorn Default');
          const subtitle = await home(page).locator('.home-subtitle').innerText();
          expect(subtitle.startsWith('Last played ')).toBe(true);
          expect(subtitle).toContain(' · 6.0 GB RAM · Right Shift in-game for Vorn Visuals menu');
          expect(await playButton(page).innerText()).toBe('Play · Vorn Visuals');
          const companion = page.getByRole('switch', { name: 'Toggle Vorn Visuals mod (auto-installs Fabric API; keeps all your other mods)' });
          expect(await companion.getAttribute('aria-checked')).toBe('true');
          expect(await home(page).locator('.home-version').innerText()).toBe('Version\n1.21.11 · Fabric 0.20.1');

          // Preparing: the button waits with the percentage, the bar holds at 3 % at least, steps move on.
          await emit(page, 'launch-progress', progress('game_files', 1));
          await eventually(async () => expect(await playButton(page).innerText()).toBe('Preparing 1%'));
          expect(await playButton(page).isDisabled()).toBe(true);
          const bar = page.getByRole('progressbar', { name: 'Launch progress' });
          expect(await bar.getAttribute('aria-valuenow')).toBe('1');
          expect(await bar.locator('.progress-fill').evaluate((e) => e.style.width)).toBe('3%');
          expect(await steps(page)).toEqual(['Game files:active', 'Java:pending', 'Assets & Sounds:pending', 'Prepare:pending']);
          expect(await companion.isDisabled()).toBe(true);
          await emit(page, 'launch-progress', progress('launch', 92));
          await eventually(async () => expect(await steps(page)).toEqual(['Game files:done', 'Java:done', 'Assets & Sounds:done', 'Prepare:active']));
          expect(await home(page).locator('.home-progress-text').innerText()).toBe('launch detail\nsub');
          await shot(page, 'home-preparing');

          // Running: Stop Game, every step done; the block stays after the game has ended.
          await emit(page, 'launch-progress', progress('running', 100));
          await eventually(async () => expect(await home(page).locator('.home-play').innerText()).toBe('Stop Game'));
          expect(await steps(page)).toEqual(['Game files:done', 'Java:done', 'Assets & Sounds:done', 'Prepare:done']);
          await button(home(page), 'Stop Game').click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['info', 'Game process stopped.']));
          expect(await playButton(page).innerText()).toBe('Play · Vorn Visuals');
          expect(await page.getByTestId('launch-progress').count()).toBe(1);

          // A failed launch: the error record, no step marked, a 3 % bar, the message as a toast.
          await answer(page, 'launch_instance', { error: 'Java 21 is required for 1.21.11' });
          await playButton(page).click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Java 21 is required for 1.21.11']));
          expect(await home(page).locator('.home-progress-text').innerText()).toBe('Launch failed\nJava 21 is required for 1.21.11');
          expect(await steps(page)).toEqual(['Game files:pending', 'Java:pending', 'Assets & Sounds:pending', 'Prepare:pending']);
          expect(await bar.locator('.progress-fill').evaluate((e) => e.style.width)).toBe('3%');
          expect(await calls(page, 'launch_instance')).toEqual([
            { instanceId: 'vorn-default', quickPlayServer: null, withVornVisuals: true },
          ]);
          await shot(page, 'home-failed');
        }),
    },
    {
      name: 'home: a double click on Play sends one launch; Joins and the menu wait for its answer',
      run: () =>
        withPage(withContent({ servers: [{ id: 's1', name: 'Hypixel', address: 'mc.hypixel.net', description: '', tags: [] }] }), {}, async (page) => {
          await eventually(async () => expect(await playButton(page).innerText()).toBe('Play'));
          await hold(page, 'launch_instance');
          await playButton(page).dblclick();
          await eventually(async () => expect((await held(page)).length).toBe(1));
          expect(await playButton(page).isDisabled()).toBe(true);
          await tab(page, 'Multiplayer').click();
          expect(await button(page.getByRole('tabpanel'), 'Join').isDisabled()).toBe(true);
          await page.getByRole('button', { name: 'Actions for Vorn Default', exact: true }).click();
          expect(await page.getByRole('menuitem', { name: 'Play' }).isDisabled()).toBe(true);
          await page.keyboard.press('Escape');
          await page.locator('.sidebar-header h2').click();
          await release(page, 0, 4242);
          await eventually(async () => expect(await playButton(page).isDisabled()).toBe(false));
          expect((await calls(page, 'launch_instance')).length).toBe(1);

          // The quick-join bar sends the trimmed address; blanks leave Join closed.
          const input = home(page).getByRole('textbox', { name: 'Server address or invite code' });
          await input.fill('   ');
          expect(await home(page).locator('.home-join button').isDisabled()).toBe(true);
          await input.fill('  play.example.org  ');
          await input.press('Enter');
          await eventually(async () => expect((await calls(page, 'launch_instance')).length).toBe(2));
          expect((await calls(page, 'launch_instance')).at(-1)).toEqual({ instanceId: 'vorn-default', quickPlayServer: 'play.example.org', withVornVisuals: null });
          expect(await input.inputValue()).toBe('  play.example.org  ');
        }),
    },
    {
      name: 'home: sub-tabs with their lists, switches, deletes, worlds, console and diagnosis',
      run: () =>
        withPage(withContent(), { shell: { 'dialog.open': { value: ['/home/player/a.jar', '/home/player/b.jar'] } } }, async (page) => {
          await eventually(async () => expect(await tab(page, 'Mods').textContent()).toBe('Mods2'));
          expect(await page.getByRole('tab').allTextContents()).toEqual(['Overview', 'Mods2', 'Worlds1', 'Multiplayer0', 'Packs2', 'Console']);
          expect(await tab(page, 'Overview').getAttribute('aria-selected')).toBe('true');
          expect(await page.getByTestId('console').innerText()).toBe(
            'Ready to launch Vorn Default (1.21.11 · fabric). Press Play above to stream live download & JVM output here.',
          );
          // Only inputs, preformatted text, code and ".selectable" elements can be selected on the page.
          expect(await page.getByTestId('console').evaluate((e) => getComputedStyle(e).userSelect)).toBe('none');

          await tab(page, 'Mods').click();
          expect(await tab(page, 'Mods').getAttribute('aria-selected')).toBe('true');
          const rows = home(page).locator('.home-row');
          expect(await rows.allInnerTexts()).toEqual(['Sodium\nsodium.jar · 2.0 MB', 'Lithium\nlithium.jar.disabled · 1023 B']);
          // A switched-off mod is dimmed through its colours (dashed, quieter texts), never made see-through.
          expect(await rows.nth(1).evaluate((e) => [e.classList.contains('dim'), getComputedStyle(e).opacity, getComputedStyle(e).borderStyle])).toEqual([true, '1', 'dashed']);
          expect(await rows.first().evaluate((e) => [e.classList.contains('dim'), getComputedStyle(e).borderStyle])).toEqual([false, 'solid']);
          await page.getByRole('switch', { name: 'Enable mod' }).click();
          await eventually(async () =>
            expect(await calls(page, 'toggle_mod_file')).toEqual([{ instanceId: 'vorn-default', kind: 'mod', fileName: 'lithium.jar.disabled', enable: true }]),
          );
          await rows.first().getByRole('button', { name: 'Delete mod' }).click();
          await eventually(async () => expect(await calls(page, 'remove_mod_file')).toEqual([{ instanceId: 'vorn-default', kind: 'mod', fileName: 'sodium.jar' }]));
          await button(home(page), 'Add .jar').click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Added 2 file(s) to Vorn Default.']));
          expect(await calls(page, 'copy_local_mods')).toEqual([{ instanceId: 'vorn-default', kind: 'mod', sourcePaths: ['/home/player/a.jar', '/home/player/b.jar'] }]);
          // A filter that matches nothing shows the empty text; the badge counts every mod.
          await home(page).getByRole('textbox', { name: 'Filter installed mods' }).fill('zzz');
          expect(await home(page).locator('.home-empty').innerText()).toBe('No mods installed in this instance yet. Browse Modrinth or drop in local .jar files.');
          expect(await tab(page, 'Mods').textContent()).toBe('Mods2');
          await home(page).getByRole('textbox', { name: 'Filter installed mods' }).fill('SOD');
          expect(await rows.count()).toBe(1);

          await tab(page, 'Packs').click();
          expect(await rows.allInnerTexts()).toEqual(['Faithful\nResource Pack · 1.0 KB', 'BSL\nShader Pack · 2.0 KB']);
          await page.getByRole('switch', { name: 'Enable BSL' }).click();
          await eventually(async () => expect((await calls(page, 'toggle_mod_file')).at(-1)).toEqual({ instanceId: 'vorn-default', kind: 'shaderpack', fileName: 'bsl.zip', enable: true }));

          // World names are text, never markup; Open Folder names the world's folder under saves.
          await tab(page, 'Worlds').click();
          expect(await rows.allInnerTexts()).toEqual(['Survival <b>One</b>\nUpdated 2026-01-02 10:00 · 5.0 MB\nOpen Folder']);
          await button(home(page), 'Open Folder').click();
          await button(home(page), 'Open saves/').click();
          await eventually(async () =>
            expect(await calls(page, 'open_instance_folder')).toEqual([
              { instanceId: 'vorn-default', subFolder: 'saves/Survival One' },
              { instanceId: 'vorn-default', subFolder: 'saves' },
            ]),
          );

          // Console: every kept line in its level's colour; the overview shows the last 150.
          for (let i = 1; i <= 160; i++) await emit(page, 'game-log', line(i, i === 159 ? 'error' : i === 160 ? 'warn' : 'info'));
          await tab(page, 'Console').click();
          await eventually(async () => expect(await page.locator('.console-line').count()).toBe(160));
          expect(await page.locator('.console-line.error').innerText()).toBe('line 159');
          expect(await page.locator('.console-line.error').evaluate((e) => getComputedStyle(e).color)).toBe('rgb(252, 165, 165)');
          expect(await page.locator('.console-line.warn').evaluate((e) => getComputedStyle(e).color)).toBe('rgb(253, 230, 138)');
          expect(await page.locator('.console-line').first().evaluate((e) => getComputedStyle(e).color), 'an ordinary line').toBe('rgb(203, 213, 225)');
          await button(home(page), 'Analyze Crash').click();
          await eventually(async () => expect((await calls(page, 'get_crash_analysis')).length).toBe(1));
          expect(await page.getByTestId('diagnosis').count()).toBe(0);
          await tab(page, 'Overview').click();
          expect(await page.getByTestId('diagnosis').innerText()).toBe('Out of memory\nGive it more RAM');
          expect(await page.locator('.console-line').count()).toBe(150);
          expect(await page.locator('.console-line').first().innerText()).toBe('line 11');
          expect(await home(page).locator('.home-panel-head').innerText()).toContain('160 lines');
          await shot(page, 'home-overview-diagnosis');
          await tab(page, 'Console').click();
          await button(home(page), 'Clear').click();
          expect(await page.getByTestId('console').innerText()).toBe('No console lines yet.');
        }),
    },
    {
      name: 'home: companion switch and profile; nothing while no instance exists',
      run: () =>
        withPage(withContent({ instances: [instance('vorn-default', 'Vorn Default', { prepared: true }), instance('old', 'Old World', { mcVersion: '1.20.1' })] }), {}, async (page) => {
          await eventually(async () => expect(await tab(page, 'Mods').textContent()).toBe('Mods2'));
          const companion = page.getByRole('switch', { name: /^Toggle Vorn Visuals mod/ });
          expect(await companion.getAttribute('aria-checked')).toBe('false');
          await hold(page, 'set_instance_vorn_visuals');
          await companion.click();
          await eventually(async () => expect(await companion.innerText()).toContain('Syncing...'));
          expect(await companion.isDisabled()).toBe(true);
          await release(page, 0, await page.evaluate(() => window.__mockResponses.set_instance_vorn_visuals.value));
          await eventually(async () => expect(await companion.getAttribute('aria-checked')).toBe('true'));
          expect(await lastToast(page)).toEqual(['success', 'Vorn Visuals enabled (+ Fabric API synced)! Press Right Shift in-game.']);
          expect(await companion.innerText()).toContain('Enabled');

          // A diagnosis that answers after another instance was chosen is not shown for that one.
          await hold(page, 'get_crash_analysis');
          await button(home(page), 'Diagnostics').click();
          await eventually(async () => expect((await held(page)).map(([c]) => c)).toEqual(['get_crash_analysis']));
          await page.locator('.instance-card', { hasText: 'Old World' }).click();
          await eventually(async () => expect(await home(page).getByRole('heading', { level: 1 }).innerText()).toBe('Old World'));
          await release(page, 0, await page.evaluate(() => window.__mockResponses.get_crash_analysis.value));
          await eventually(async () => expect(await button(home(page), 'Diagnostics').isDisabled()).toBe(false));
          expect(await page.getByTestId('diagnosis').count()).toBe(0);

          const profile = button(home(page), 'Vorn Visuals (1.21.11+)\n+ Create 1.21.11 Profile');
          await eventually(async () => expect(await home(page).locator('.home-profile').count()).toBe(1));
          expect(await home(page).locator('.home-profile').getAttribute('title')).toBe('Vorn Visuals supports Minecraft 1.21.11 and above (26.x)');
          await home(page).locator('.home-profile').click();
          await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Created Vorn Visuals 1.21.11 instance!']));
          expect(await home(page).getByRole('heading', { level: 1 }).innerText()).toBe('Vorn Visuals 1.21.11');
          void profile;
        }).then(() =>
          withPage({ ...healthy({ instances: [] }) }, {}, async (page) => {
            expect(await page.getByTestId('content').innerHTML()).toBe('');
          }),
        ),
    },
  ];
}

export function instanceDialogTests({ browser, serverUrl, screens }) {
  const withPage = (responses, options, body) => withMockPage(browser, serverUrl, responses, options, body);
  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const calls = (page, command) =>
    page.evaluate((c) => window.__vornMock.calls.filter((x) => x.command === c).map((x) => x.args), command);
  const lastToast = async (page) =>
    (await page.locator('.toast').evaluateAll((els) => els.map((e) => [e.dataset.kind, e.innerText]))).at(-1);
  const held = (page) => page.evaluate(() => window.__held.map((h) => [h.cmd, h.args]));
  const release = (page, index, value) => page.evaluate(([i, v]) => window.__release(i, v), [index, value]);
  const hold = (page, cmd) => page.evaluate((c) => window.__hold(c), cmd);
  const answer = (page, cmd, response) => page.evaluate(([c, r]) => (window.__mockResponses[c] = r), [cmd, response]);
  const dialog = (page, name) => page.getByRole('dialog', { name });
  const field = (scope, label) => scope.getByLabel(label, { exact: true });
  const options = selectOptions;
  const openNew = (page) => page.getByRole('button', { name: 'Create or import instance' }).click();
  const versions = [
    { id: '26.1-snapshot-3', type: 'snapshot', url: '', releaseTime: '' },
    { id: '1.21.11', type: 'release', url: '', releaseTime: '' },
    { id: '1.21.10', type: 'release', url: '', releaseTime: '' },
  ];
  const created = instance('inst-made', 'My World');

  return [
    {
      name: 'new instance: name check, loaders and their versions, a late answer, create, fields kept',
      run: () =>
        withPage(
          { ...healthy(), get_minecraft_versions: { value: versions }, get_loader_versions: { value: ['0.20.2', '0.20.1'] }, create_instance: { value: created } },
          {},
          async (page) => {
            await page.getByRole('button', { name: 'Modpacks', exact: true }).click();
            await openNew(page);
            const d = dialog(page, 'New Instance');
            expect(await d.getAttribute('aria-modal')).toBe('true');
            await eventually(async () => expect(await selectValue(field(d, 'Loader Version'))).toBe('0.20.2'));
            expect(await page.evaluate(() => document.activeElement.placeholder)).toBe('e.g. Survival Fabric 1.21');
            expect(await options(field(d, 'Minecraft Version'))).toEqual(['1.21.11', '1.21.10']);
            expect(await options(field(d, 'Mod Loader'))).toEqual(['fabric', 'vanilla', 'quilt', 'neoforge', 'forge']);
            expect(await d.locator('.dialog-value').innerText()).toBe('4.0 GB (4096 MB)');
            const companion = d.getByRole('switch', { name: 'Include Vorn Visuals (1.21.11+)' });
            expect(await companion.getAttribute('aria-checked')).toBe('true');
            await shot(page, 'new-instance');

            await field(d, 'Instance Name').fill('   ');
            await field(d, 'Instance Name').press('Enter');
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Enter a name for your instance.']));
            expect(await calls(page, 'create_instance')).toEqual([]);

            // Quilt: its own versions; the companion row is not available and off.
            await answer(page, 'get_loader_versions', { value: ['0.29.0'] });
            await choose(field(d, 'Mod Loader'), 'quilt');
            await eventually(async () => expect(await selectValue(field(d, 'Loader Version'))).toBe('0.29.0'));
            expect(await companion.getAttribute('aria-checked')).toBe('false');
            expect(await companion.isDisabled()).toBe(true);
            expect(await d.locator('.dialog-companion').innerText()).toContain('Requires Fabric loader on Minecraft 1.21.11 or 26.x+.');
            // Vanilla: no loader version at all.
            await choose(field(d, 'Mod Loader'), 'vanilla');
            await eventually(async () => expect(await field(d, 'Loader Version').count()).toBe(0));

            // An earlier loader's answer that comes late is dropped.
            await hold(page, 'get_loader_versions');
            await choose(field(d, 'Mod Loader'), 'fabric');
            await choose(field(d, 'Mod Loader'), 'quilt');
            await eventually(async () => expect((await held(page)).map(([, a]) => a.loader)).toEqual(['fabric', 'quilt']));
            await release(page, 1, ['0.30.0']);
            await eventually(async () => expect(await selectValue(field(d, 'Loader Version'))).toBe('0.30.0'));
            await release(page, 0, ['0.19.0']);
            await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
            expect(await selectValue(field(d, 'Loader Version'))).toBe('0.30.0');
            expect(await options(field(d, 'Loader Version'))).toEqual(['0.30.0']);
            await page.evaluate(() => (window.__handlers = {}));

            // A failed creation keeps the dialog and its fields; a good one goes home with the new instance.
            await field(d, 'Instance Name').fill('  My World ');
            await field(d, 'Allocated Memory').fill('6144');
            await answer(page, 'create_instance', { error: 'Instance name already used' });
            await d.getByRole('button', { name: 'Create Instance' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Instance name already used']));
            expect(await field(d, 'Instance Name').inputValue()).toBe('  My World ');
            await answer(page, 'create_instance', { value: created });
            await d.getByRole('button', { name: 'Create Instance' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Created instance "My World"']));
            expect(await dialog(page, 'New Instance').count()).toBe(0);
            expect((await calls(page, 'create_instance')).at(-1)).toEqual({
              input: { name: 'My World', mcVersion: '1.21.11', loader: 'quilt', loaderVersion: '0.30.0', ramMb: 6144, icon: 'vorn', vornVisuals: false },
            });
            expect(await page.getByTestId('content').getAttribute('data-view')).toBe('home');
            expect(await page.getByTestId('home').getByRole('heading', { level: 1 }).innerText()).toBe('My World');

            // Reopened: the name is cleared, the rest kept.
            await openNew(page);
            expect(await field(d, 'Instance Name').inputValue()).toBe('');
            expect(await selectValue(field(d, 'Mod Loader'))).toBe('quilt');
            expect(await d.locator('.dialog-value').innerText()).toBe('6.0 GB (6144 MB)');
          },
        ),
    },
    {
      name: 'new instance: the six fixed versions keep 1.21.11; quick imports; the focus stays inside',
      run: () =>
        withPage(
          {
            ...healthy(),
            get_minecraft_versions: { error: 'offline' },
            get_loader_versions: { error: 'offline' },
            import_modpack_archive: { value: { instance: instance('inst-pack', 'Cobblemon'), filesDownloaded: 1, overridesCopied: 0, warnings: [] } },
          },
          { shell: { 'dialog.open': { value: null } } },
          async (page) => {
            const opener = page.getByRole('button', { name: 'Create or import instance' });
            await opener.click();
            const d = dialog(page, 'New Instance');
            expect(await options(field(d, 'Minecraft Version'))).toEqual(['1.21.11', '1.21.4', '1.21.1', '1.20.4', '1.20.1', '1.19.4', '1.8.9']);
            expect(await selectValue(field(d, 'Minecraft Version'))).toBe('1.21.11');
            // A failed loader fetch hides the field and keeps the version that will be sent.
            await eventually(async () => expect((await calls(page, 'get_loader_versions')).length).toBe(1));
            expect(await field(d, 'Loader Version').count()).toBe(0);

            // Tab and Shift+Tab stay inside; Escape does not close; Cancel gives the focus back.
            for (let i = 0; i < 14; i++) {
              await page.keyboard.press('Tab');
              expect(await d.evaluate((el) => el.contains(document.activeElement)), `Tab ${i}`).toBe(true);
            }
            await field(d, 'Instance Name').focus();
            await page.keyboard.press('Shift+Tab');
            expect(await d.evaluate((el) => el.contains(document.activeElement))).toBe(true);
            await page.keyboard.press('Escape');
            expect(await d.count()).toBe(1);
            await d.getByRole('button', { name: 'Cancel' }).click();
            expect(await d.count()).toBe(0);
            expect(await opener.evaluate((el) => el === document.activeElement)).toBe(true);

            // A cancelled picker does nothing; a chosen archive is imported on the Modpacks view.
            await opener.click();
            await d.getByRole('button', { name: 'Import .mrpack / CF .zip' }).click();
            expect(await d.count()).toBe(0);
            expect(await page.getByTestId('content').getAttribute('data-view')).toBe('home');
            expect(await calls(page, 'import_modpack_archive')).toEqual([]);
            await page.evaluate(() => (window.__shellResponses['dialog.open'] = { value: '/home/player/cobblemon.mrpack' }));
            await opener.click();
            await d.getByRole('button', { name: 'Import .mrpack / CF .zip' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Imported "Cobblemon"!']));
            expect(await calls(page, 'import_modpack_archive')).toEqual([{ filePath: '/home/player/cobblemon.mrpack' }]);
            expect(await page.getByTestId('content').getAttribute('data-view')).toBe('modpacks');
            expect(await page.locator('.instance-card', { hasText: 'Cobblemon' }).count()).toBe(1);
            // The overlay closes the dialog too.
            await opener.click();
            await page.mouse.click(20, 700);
            expect(await d.count()).toBe(0);
          },
        ),
    },
    {
      name: 'instance settings: a snapshot and odd stored values shown and sent unchanged; failed and good saves',
      run: () =>
        withPage(
          {
            ...healthy({
              instances: [
                instance('inst-77aa88bb99', 'Snapshot Playground', { mcVersion: '26.1-snapshot-3', ramMb: 1024, jvmPreset: 'shenandoah', resolution: '800x600', lastPlayed: '2026-02-01T00:00:00+00:00' }),
              ],
            }),
            get_minecraft_versions: { value: versions },
            update_instance: { error: 'Instance name cannot be empty' },
          },
          {},
          async (page) => {
            // A launch that ends while the dialog is open: its prepared mark and last-played time are kept.
            await hold(page, 'launch_instance');
            await page.getByTestId('home').locator('.home-play').click();
            await eventually(async () => expect((await held(page)).length).toBe(1));
            await page.getByTestId('home').getByRole('button', { name: 'Instance settings' }).click();
            const d = dialog(page, 'Instance Settings');
            expect(await d.locator('.dialog-lead').innerText()).toBe('Snapshot Playground · Folder: Snapshot Playground');
            expect(await options(field(d, 'Minecraft Version'))).toEqual(['26.1-snapshot-3', '1.21.11', '1.21.10']);
            expect(await selectValue(field(d, 'Minecraft Version'))).toBe('26.1-snapshot-3');
            expect(await selectValue(field(d, 'JVM Preset'))).toBe('shenandoah');
            expect(await selectValue(field(d, 'Resolution'))).toBe('800x600');
            expect(await options(field(d, 'Resolution'))).toEqual(['800x600', '1920x1080', '2560x1440', '1280x720', '1600x900']);
            expect(await d.locator('.dialog-value').innerText()).toBe('1.0 GB (1024 MB)');
            await shot(page, 'instance-settings');
            await release(page, 0, 4242);
            await eventually(async () => expect(await page.getByTestId('home').locator('.home-play').isDisabled()).toBe(false));

            await field(d, 'Display Name').fill('Snappy');
            expect(await d.locator('.dialog-lead').innerText()).toBe('Snappy · Folder: Snapshot Playground');
            await field(d, 'Custom Java Path (optional \u2014 leave blank for auto-detect)').fill('/opt/jdk/bin/java');
            await field(d, 'Display Name').press('Enter');
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Instance name cannot be empty']));
            expect(await d.count()).toBe(1);
            const sent = (await calls(page, 'update_instance'))[0].updated;
            expect(Object.keys(sent).length).toBe(20);
            expect(sent.lastPlayed > '2026-02-01T00:00:00+00:00').toBe(true);
            expect(sent).toEqual({
              ...instance('inst-77aa88bb99', 'Snappy', { folderName: 'Snapshot Playground', mcVersion: '26.1-snapshot-3', ramMb: 1024, jvmPreset: 'shenandoah', resolution: '800x600', prepared: true, lastPlayed: sent.lastPlayed }),
              javaPath: '/opt/jdk/bin/java',
            });

            await answer(page, 'update_instance', { value: { ...sent, name: 'Snappy' } });
            await d.getByRole('button', { name: 'Save Changes' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Instance settings saved.']));
            expect(await d.count()).toBe(0);
            expect(await page.locator('.instance-card-name').allInnerTexts()).toEqual(['Snappy']);
          },
        ),
    },
    {
      name: 'instance settings: a press that ends on the overlay keeps the dialog and its edits; a blank name is not saved',
      run: () =>
        withPage(
          { ...healthy({ instances: [instance('vorn-default', 'Vorn Default')] }), update_instance: { value: instance('vorn-default', 'Snappy') } },
          {},
          async (page) => {
            const openSettings = () => page.getByTestId('home').getByRole('button', { name: 'Instance settings' }).click();
            await openSettings();
            const d = dialog(page, 'Instance Settings');
            const card = await d.boundingBox();
            const drag = async (from, to) => {
              await page.mouse.move(from.x, from.y);
              await page.mouse.down();
              await page.mouse.move(to.x, to.y, { steps: 6 });
              await page.mouse.up();
            };
            // The memory slider dragged past the card's right edge onto the overlay.
            const slider = await field(d, 'RAM Allocation').boundingBox();
            const y = slider.y + slider.height / 2;
            await drag({ x: slider.x + slider.width / 2, y }, { x: card.x + card.width + 30, y });
            expect(await d.count()).toBe(1);
            expect(await d.locator('.dialog-value').innerText()).toBe('16.0 GB (16384 MB)');
            // The name's text selected by dragging out below the card; a press on the overlay released in the card.
            const name = await field(d, 'Display Name').boundingBox();
            await drag({ x: name.x + 20, y: name.y + name.height / 2 }, { x: name.x + 20, y: card.y + card.height + 20 });
            await drag({ x: card.x + 20, y: card.y + card.height + 20 }, { x: name.x + 20, y: name.y + name.height / 2 });
            expect(await d.count()).toBe(1);
            // A click on the overlay while a drop-down's list is open closes the list only.
            await field(d, 'JVM Preset').click();
            expect(await page.getByRole('listbox').count()).toBe(1);
            await page.mouse.click(card.x + card.width + 30, y);
            expect(await page.getByRole('listbox').count()).toBe(0);
            expect(await d.count()).toBe(1);

            // A name of blanks is refused with New Instance's message; one with blanks around it is sent trimmed.
            await field(d, 'Display Name').fill('   ');
            await field(d, 'Display Name').press('Enter');
            await eventually(async () => expect(await lastToast(page)).toEqual(['error', 'Enter a name for your instance.']));
            expect(await calls(page, 'update_instance')).toEqual([]);
            expect(await d.count()).toBe(1);
            await field(d, 'Display Name').fill('  Snappy ');
            await d.getByRole('button', { name: 'Save Changes' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Instance settings saved.']));
            expect((await calls(page, 'update_instance')).map((c) => [c.updated.name, c.updated.ramMb])).toEqual([['Snappy', 16384]]);

            // A click on the overlay, pressed and released there, still closes the dialog.
            await openSettings();
            await page.mouse.click(card.x + card.width + 30, y);
            await eventually(async () => expect(await d.count()).toBe(0));
          },
        ),
    },
  ];
}

/** Home and the New Instance dialog against the real command harness on a fresh data root (nothing leaves the machine). */
export function homeHarnessTests({ browser, dist, screens }) {
  const shot = (page, name) => page.screenshot({ path: join(screens, `${name}.png`) });
  const lastToast = async (page) =>
    (await page.locator('.toast').evaluateAll((els) => els.map((e) => [e.dataset.kind, e.innerText]))).at(-1);
  const options = selectOptions;
  // The fake version list and Fabric loader versions that the dialog reads through the native side.
  const catalogue = {
    routes: [
      versionManifestRoute(),
      { method: 'GET', target: '/v2/versions/loader/1.21.11', answers: [{ json: [{ loader: { version: '0.20.2' } }, { loader: { version: '0.20.1' } }] }] },
    ],
  };

  return [
    {
      name: 'real harness: Home on a fresh data root; the crash diagnosis and a failed launch come from the native side',
      run: () =>
        onHarness(browser, dist, {}, async (page) => {
          const home = page.getByTestId('home');
          const name = await page.locator('.instance-card-name').first().innerText();
          expect(await home.getByRole('heading', { level: 1 }).innerText()).toBe(name);
          // The lists load (or fail silently) without leaving the page in a broken state.
          await home.getByRole('button', { name: 'Diagnostics' }).click();
          await eventually(async () => expect((await page.getByTestId('diagnosis').innerText()).length > 0).toBe(true), 10000);

          // The launch cannot reach any service here: its failure is the block's error record and a toast.
          await home.locator('.home-play').click();
          const progress = page.getByTestId('launch-progress');
          await eventually(async () => expect((await progress.locator('.home-progress-text').innerText()).startsWith('Launch failed')).toBe(true), 60000);
          const message = (await progress.locator('.home-progress-text').innerText()).slice('Launch failed\n'.length);
          expect(await lastToast(page)).toEqual(['error', message]);
          expect(await home.locator('.home-play').isDisabled()).toBe(false);
          await shot(page, 'harness-home-failed-launch');
        }),
    },
    {
      name: 'real harness: New Instance makes the instance and its folder; a mod switched from the Mods sub-tab is renamed on disk',
      run: () =>
        onHarness(
          browser,
          dist,
          { script: catalogue, env: (url) => ({ VORN_VERSION_MANIFEST_URL: url, VORN_FABRIC_META_URL: url }) },
          async (page, { invoke, dataDir }) => {
            // The folder the name would give is taken already, so the core picks another: the page must show its choice.
            mkdirSync(join(dataDir, 'instances', 'Sky_ Islands'), { recursive: true });
            await page.getByRole('button', { name: 'Create or import instance' }).click();
            const d = page.getByRole('dialog', { name: 'New Instance' });
            const field = (label) => d.getByLabel(label, { exact: true });
            await eventually(async () => expect(await selectValue(field('Loader Version'))).toBe('0.20.2'), 10000);
            expect(await options(field('Loader Version'))).toEqual(['0.20.2', '0.20.1']);
            expect(await options(field('Minecraft Version'))).toEqual(['1.21.11', '1.21.10']);
            await field('Instance Name').fill('  Sky: Islands ');
            await field('Allocated Memory').fill('6144');
            // Without the companion mod the creation needs no download.
            const companion = d.getByRole('switch', { name: 'Include Vorn Visuals (1.21.11+)' });
            await companion.click();
            expect(await companion.getAttribute('aria-checked')).toBe('false');
            await d.getByRole('button', { name: 'Create Instance' }).click();
            await eventually(async () => expect(await lastToast(page)).toEqual(['success', 'Created instance "Sky: Islands"']), 10000);
            expect(await d.count()).toBe(0);
            const home = page.getByTestId('home');
            expect(await home.getByRole('heading', { level: 1 }).innerText()).toBe('Sky: Islands');
            expect(await page.locator('.instance-card.active .instance-card-name').innerText()).toBe('Sky: Islands');

            const made = (await invoke('get_bootstrap')).instances.find((i) => i.name === 'Sky: Islands');
            expect([made.folderName, made.mcVersion, made.loader, made.loaderVersion, made.ramMb, made.vornVisuals]).toEqual([
              'Sky_ Islands-2',
              '1.21.11',
              'fabric',
              '0.20.2',
              6144,
              false,
            ]);
            const folder = join(dataDir, 'instances', made.folderName);
            expect(statSync(join(folder, 'mods')).isDirectory(), 'the new instance has its mods folder').toBe(true);
            await home.getByRole('button', { name: 'Instance settings' }).click();
            const settings = page.getByRole('dialog', { name: 'Instance Settings' });
            expect(await settings.locator('.dialog-lead').innerText()).toBe('Sky: Islands \u00b7 Folder: Sky_ Islands-2');
            await settings.getByRole('button', { name: 'Cancel' }).click();

            // A jar dropped into the folder shows after a refresh; its switch renames the file, and back.
            writeFileSync(join(folder, 'mods', 'fancy-mod-1.0.jar'), 'PK fake jar');
            const mods = () => readdirSync(join(folder, 'mods'));
            await page.getByRole('tab', { name: /^Mods/ }).click();
            await home.getByRole('button', { name: 'Refresh', exact: true }).click();
            const row = home.locator('.home-row');
            await eventually(async () => expect(await row.allInnerTexts()).toEqual(['fancy-mod-1.0\nfancy-mod-1.0.jar \u00b7 11 B']), 10000);
            expect(await page.getByRole('tab', { name: /^Mods/ }).textContent()).toBe('Mods1');
            await home.getByRole('switch', { name: 'Disable mod' }).click();
            await eventually(async () => expect(await row.allInnerTexts()).toEqual(['fancy-mod-1.0\nfancy-mod-1.0.jar.disabled \u00b7 11 B']), 10000);
            expect(await home.getByRole('switch', { name: 'Enable mod' }).getAttribute('aria-checked')).toBe('false');
            expect(mods()).toEqual(['fancy-mod-1.0.jar.disabled']);
            await shot(page, 'harness-home-mod-disabled');
            await home.getByRole('switch', { name: 'Enable mod' }).click();
            await eventually(async () => expect(await row.allInnerTexts()).toEqual(['fancy-mod-1.0\nfancy-mod-1.0.jar \u00b7 11 B']), 10000);
            expect(await home.getByRole('switch', { name: 'Disable mod' }).getAttribute('aria-checked')).toBe('true');
            expect(mods()).toEqual(['fancy-mod-1.0.jar']);
          },
        ),
    },
  ];
}
