// Starts the command harness in its loopback HTTP mode on a fresh data root.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

export async function startHarness(dist) {
  const binary = process.env.VORN_HARNESS ?? join(repo, 'build', 'vorn-harness');
  if (!existsSync(binary)) return { skip: `the command harness ${binary} is not built yet` };

  const home = mkdtempSync(join(tmpdir(), 'vorn-ui-harness-'));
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
