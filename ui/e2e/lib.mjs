// A small browser-test runner over playwright-core and the machine's Chromium (never a downloaded browser).
import { chromium } from 'playwright-core';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

export const VIEWPORT = { width: 1220, height: 760 };
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export async function launchBrowser() {
  // Scroll bars are drawn as in the window (the driver would hide them), so their room shows in the layout.
  return chromium.launch({
    executablePath: process.env.VORN_CHROMIUM ?? '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    ignoreDefaultArgs: ['--hide-scrollbars'],
  });
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.jpg': 'image/jpeg',
  '.png': 'image/png',
};

/** Serves the built page on loopback; unknown paths get the page, as in the shell. */
export async function serveDist(dir) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root + sep)) file = join(root, 'index.html');
    try {
      if (!(await stat(file)).isFile()) file = join(root, 'index.html');
    } catch {
      file = join(root, 'index.html');
    }
    const body = await readFile(file);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

/**
 * A fresh browser context for one test: the test viewport, nothing leaves the machine, and reduced motion,
 * so the page turns its transitions and animations off and every value read is the end state.
 */
export async function newContext(browser, options = {}) {
  const context = await browser.newContext({ viewport: VIEWPORT, reducedMotion: 'reduce', ...options });
  await keepLocal(context);
  await context.addInitScript(logToasts);
  return context;
}

// Toasts expire on their own timer, so a count read from the page moves by itself. The page keeps a log of
// every toast it has shown instead, which only grows.
function logToasts() {
  window.__shownToasts = [];
  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) {
        if (!(node instanceof HTMLElement)) continue;
        for (const toast of [node, ...node.querySelectorAll('.toast')])
          if (toast.classList.contains('toast')) window.__shownToasts.push([toast.dataset.kind, toast.innerText]);
      }
  }).observe(document, { childList: true, subtree: true });
}

/** Every toast the page has shown so far, expired or not, as [kind, text]. */
export const shownToasts = (page) => page.evaluate(() => window.__shownToasts);

/** Nothing leaves the machine: requests to any host but loopback are answered with an empty 204. */
export async function keepLocal(context) {
  await context.route(
    (url) => !['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname) && url.protocol !== 'data:',
    (route) => route.fulfill({ status: 204, body: '' }),
  );
}

export class AssertionError extends Error {}

export function expect(actual, message) {
  const fail = (what) => {
    throw new AssertionError(`${message ? message + ': ' : ''}${what}`);
  };
  return {
    toBe(expected) {
      if (!Object.is(actual, expected)) fail(`expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
    },
    toEqual(expected) {
      const a = JSON.stringify(actual);
      const e = JSON.stringify(expected);
      if (a !== e) fail(`expected ${e}, got ${a}`);
    },
    toContain(expected) {
      if (!actual.includes(expected)) fail(`expected ${JSON.stringify(actual)} to contain ${JSON.stringify(expected)}`);
    },
    toBeTruthy() {
      if (!actual) fail(`expected a true value, got ${JSON.stringify(actual)}`);
    },
  };
}

/** Polls until the check passes or the time is up (then the last failure is thrown). */
export async function eventually(check, timeout = 4000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (e) {
      if (Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 40));
    }
  }
}

export async function runSuite(tests) {
  const results = { passed: 0, failed: 0, skipped: 0 };
  const started = Date.now();
  for (const t of tests) {
    const t0 = Date.now();
    try {
      const outcome = await t.run();
      if (outcome && outcome.skip) {
        results.skipped++;
        console.log(`  - ${t.name}  (skipped: ${outcome.skip})`);
        continue;
      }
      results.passed++;
      console.log(`  \u2713 ${t.name}  (${Date.now() - t0} ms)`);
    } catch (e) {
      results.failed++;
      console.log(`  \u2717 ${t.name}\n      ${String(e && e.stack ? e.stack : e).split('\n').slice(0, 6).join('\n      ')}`);
    }
  }
  console.log('');
  console.log(`Browser tests: ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(`${results.passed} passed, ${results.failed} failed` + (results.skipped ? `, ${results.skipped} skipped` : ''));
  return results;
}

// The page's drop-downs (`Select`): a combobox button holding its value in data-value, and a listbox it opens.
export const selectValue = (select) => select.getAttribute('data-value');

const listOf = async (select) => select.page().locator(`[id="${await select.getAttribute('aria-controls')}"]`);

/** The values a drop-down offers, read from its open list (closed again with Escape). */
export async function selectOptions(select) {
  await select.click();
  const list = await listOf(select);
  const values = await list.getByRole('option').evaluateAll((els) => els.map((e) => e.dataset.value));
  await select.press('Escape');
  return values;
}

/** Picks the entry with this value with the mouse, as a player would. */
export async function choose(select, value) {
  await select.click();
  await (await listOf(select)).locator(`[role=option][data-value="${value}"]`).click();
}
