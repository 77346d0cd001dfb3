// Starts the command harness in its loopback HTTP mode on a fresh data root.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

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

/** Starts the harness on a fresh data root; `env` adds variables (service addresses), `files` seeds the data root. */
export async function startHarness(dist, { env: extra = {}, files = {} } = {}) {
  const binary = process.env.VORN_HARNESS ?? join(repo, 'build', 'vorn-harness');
  if (!existsSync(binary)) return { skip: `the command harness ${binary} is not built yet` };

  const home = mkdtempSync(join(tmpdir(), 'vorn-ui-harness-'));
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(join(home, 'data', 'Vorn'), { recursive: true, mode: 0o700 });
    writeFileSync(join(home, 'data', 'Vorn', name), content, { mode: 0o600 });
  }
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    NO_PROXY: '127.0.0.1,localhost,::1',
    // Nothing may leave the machine: the feeds point at a closed loopback port.
    VORN_UPDATE_FEED_URL: 'http://127.0.0.1:9',
    VORN_VERSION_MANIFEST_URL: 'http://127.0.0.1:9',
    ...extra,
  };
  const child = spawn(binary, ['--http', '--static', dist], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let log = '';
  const url = await new Promise((res, rej) => {
    const timer = setTimeout(() => rej(new Error(`harness printed no address:\n${log}`)), 10000);
    const onData = (chunk) => {
      log += chunk.toString();
      const m = log.match(/(http:\/\/127\.0\.0\.1:\d+\/#token=[A-Za-z0-9_-]+)/);
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => {
      clearTimeout(timer);
      rej(new Error(`harness exited with ${code}:\n${log}`));
    });
  });
  return {
    url,
    stop: async () => {
      child.stdin.end();
      await new Promise((r) => {
        const t = setTimeout(() => {
          child.kill('SIGKILL');
          r();
        }, 3000);
        child.on('exit', () => {
          clearTimeout(t);
          r();
        });
        if (child.exitCode !== null) r();
      });
      rmSync(home, { recursive: true, force: true });
    },
  };
}
