// Starts the command harness in its loopback HTTP mode on a fresh data root.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, expect, newContext } from './lib.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

/** Prints a line like "NAME http://..." and gives back the address, or fails with what the child said. */
function addressOf(child, name, what) {
  let log = '';
  return new Promise((res, rej) => {
    const timer = setTimeout(() => rej(new Error(`${what} printed no address:\n${log}`)), 10000);
    const onData = (chunk) => {
      log += chunk.toString();
      const m = log.match(new RegExp(`${name} (http://127\\.0\\.0\\.1:\\d+\\S*)`));
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => {
      clearTimeout(timer);
      rej(new Error(`${what} exited with ${code}:\n${log}`));
    });
  });
}

async function stopChild(child) {
  child.stdin.end();
  await new Promise((r) => {
    if (child.exitCode !== null) return r();
    const t = setTimeout(() => {
      child.kill('SIGKILL');
      r();
    }, 3000);
    child.on('exit', () => {
      clearTimeout(t);
      r();
    });
  });
}

/**
 * Starts the loopback fake services (build/vorn-fake-services) with a script of routes
 * ({routes: [{method, target, answers: [{status, json | text | base64}]}]}; "{{url}}" is its own address).
 */
export async function startFakeServices(script) {
  const binary = process.env.VORN_FAKE_SERVICES ?? join(repo, 'build', 'vorn-fake-services');
  if (!existsSync(binary)) return { skip: `the fake services ${binary} are not built yet` };
  const dir = mkdtempSync(join(tmpdir(), 'vorn-ui-fake-'));
  const file = join(dir, 'script.json');
  writeFileSync(file, JSON.stringify(script));
  const child = spawn(binary, [file], { stdio: ['pipe', 'pipe', 'pipe'] });
  const url = await addressOf(child, 'VORN_FAKE_URL', 'fake services');
  return {
    url,
    stop: async () => {
      await stopChild(child);
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Every service address the core knows; unless a test points one at its fakes, it goes to a closed loopback
// port, so nothing a test does can leave the machine.
const SERVICE_VARIABLES = [
  'VORN_MS_LOGIN_URL',
  'VORN_XBL_AUTH_URL',
  'VORN_XSTS_URL',
  'VORN_MC_SERVICES_URL',
  'VORN_VERSION_MANIFEST_URL',
  'VORN_ASSETS_URL',
  'VORN_FABRIC_META_URL',
  'VORN_QUILT_META_URL',
  'VORN_FABRIC_MAVEN_URL',
  'VORN_ADOPTIUM_URL',
  'VORN_MODRINTH_URL',
  'VORN_CURSEFORGE_API_URL',
  'VORN_CURSEFORGE_FILES_URL',
  'VORN_CURSEFORGE_CDN_URL',
  'VORN_UPDATE_FEED_URL',
];

/**
 * Starts the harness on a fresh data root; `env` adds variables (service addresses), `files` seeds the data root.
 * `dataDir` is the launcher's data folder there (instances.json, instances/...).
 */
export async function startHarness(dist, { env: extra = {}, files = {} } = {}) {
  const binary = process.env.VORN_HARNESS ?? join(repo, 'build', 'vorn-harness');
  if (!existsSync(binary)) return { skip: `the command harness ${binary} is not built yet` };

  const home = mkdtempSync(join(tmpdir(), 'vorn-ui-harness-'));
  const dataDir = join(home, 'data', 'Vorn');
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    writeFileSync(join(dataDir, name), content, { mode: 0o600 });
  }
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    NO_PROXY: '127.0.0.1,localhost,::1',
    ...Object.fromEntries(SERVICE_VARIABLES.map((name) => [name, 'http://127.0.0.1:9'])),
    ...extra,
  };
  const child = spawn(binary, ['--http', '--static', dist], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let url;
  try {
    url = await addressOf(child, 'VORN_HARNESS_URL', 'harness');
  } catch (e) {
    await stopChild(child);
    rmSync(home, { recursive: true, force: true });
    throw e;
  }
  return {
    url,
    dataDir,
    stop: async () => {
      await stopChild(child);
      rmSync(home, { recursive: true, force: true });
    },
  };
}

/**
 * Runs one test on the real harness: the fake services first when `script` is given (`env(fakeUrl)` then
 * points the harness at them), a fresh data root (`files` seeds it), and a page opened on the harness once its
 * start-up data is shown. `body(page, { invoke, dataDir, fakeUrl })` gets `invoke(cmd, args)`, which sends a
 * command straight to the harness as the page would. Script errors on the page fail the test; everything
 * started is stopped. Gives back `{skip}` when a program is not built.
 */
export async function onHarness(browser, dist, { script, env = () => ({}), files = {} }, body) {
  let fake = null;
  if (script) {
    fake = await startFakeServices(typeof script === 'function' ? await script() : script);
    if (fake.skip) return fake;
  }
  let harness;
  try {
    harness = await startHarness(dist, { env: fake ? env(fake.url) : {}, files });
  } catch (e) {
    await fake?.stop();
    throw e;
  }
  if (harness.skip) {
    await fake?.stop();
    return harness;
  }
  const context = await newContext(browser);
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(harness.url);
    await eventually(async () => expect(await page.locator('.sidebar-version').innerText()).toBe('Vorn 1.1.0'), 10000);
    const origin = new URL(harness.url).origin;
    const token = new URL(harness.url).hash.replace('#token=', '');
    const invoke = async (cmd, args = {}) => {
      const r = await fetch(`${origin}/api/invoke`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Vorn-Token': token },
        body: JSON.stringify({ cmd, args }),
      });
      const answer = await r.json();
      if (!answer.ok) throw new Error(answer.error);
      return answer.value;
    };
    await body(page, { invoke, dataDir: harness.dataDir, fakeUrl: fake?.url ?? null });
    expect(errors, 'script errors on the page').toEqual([]);
  } finally {
    await context.close();
    await harness.stop();
    await fake?.stop();
  }
}
