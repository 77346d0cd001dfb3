// Legibility: every visible text of every screen, Settings section and dialog, in both appearances and both
// themes, against what is really behind it, at the window's own size; the screens whose texts lie on the sky
// itself also at the smallest window, a common large one and full HD, where the moon and the stars fall elsewhere.
// The text's computed colour (with the opacity of its ancestors) is compared with the pixels of a screenshot taken
// with all text made transparent, so glass, the sky picture, gradients and dimmers count as drawn. Text of at
// least 24 px (18.66 px bold) needs 3:1, other text 4.5:1, an icon that carries meaning (marked data-meaning)
// 3:1; text of disabled controls is exempt.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import utils from 'playwright-core/lib/utilsBundle';
import { healthy, instance, settings, upToDate } from './fixtures.mjs';
import { withMockPage } from './screens.mjs';
import { eventually, expect } from './lib.mjs';

const { PNG } = utils;

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
const channel = (c) => {
  const s = c / 255;
  return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
};
const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
export const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
const over = ([r, g, b], alpha, [br, bg, bb]) => [r * alpha + br * (1 - alpha), g * alpha + bg * (1 - alpha), b * alpha + bb * (1 - alpha)];
const parseColour = (text) => {
  const m = text.match(/rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/);
  return m ? { rgb: [+m[1], +m[2], +m[3]], alpha: m[4] === undefined ? 1 : +m[4] } : null;
};

/** The texts on screen: each line box of each text node (and the value of each text field) that is on top. */
function visibleTexts() {
  const out = [];
  const width = innerWidth;
  const height = innerHeight;
  const describe = (el) => {
    const parts = [];
    for (let e = el; e && parts.length < 3 && e !== document.body; e = e.parentElement) {
      parts.unshift(e.tagName.toLowerCase() + (e.classList.length ? '.' + [...e.classList].join('.') : ''));
    }
    return parts.join(' > ');
  };
  const opacity = (el) => {
    let o = 1;
    for (let e = el; e; e = e.parentElement) o *= parseFloat(getComputedStyle(e).opacity);
    return o;
  };
  // What a scrolling box (the content area, a dialog's body) shows of a line: the rest is cut away.
  const shownPart = (el, box) => {
    for (let e = el.parentElement; e && e !== document.body; e = e.parentElement) {
      if (getComputedStyle(e).overflowY === 'visible') continue;
      const c = e.getBoundingClientRect();
      const [left, top] = [c.left + e.clientLeft, c.top + e.clientTop];
      box = [Math.max(box[0], left), Math.max(box[1], top), Math.min(box[2], left + e.clientWidth), Math.min(box[3], top + e.clientHeight)];
    }
    return box;
  };
  const add = (el, text, rects, large) => {
    // Inactive things are exempt: disabled controls; so are the letters of the Modrinth and CurseForge icon
    // tiles (logos). The rows of switched-off files are not: their names must stay readable.
    if (el.closest(':disabled, [aria-disabled="true"], .instance-icon-tile')) return;
    if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return;
    const style = getComputedStyle(el);
    for (const r of rects) {
      const box = shownPart(el, [Math.max(0, r.left), Math.max(0, r.top), Math.min(width, r.right), Math.min(height, r.bottom)]);
      if (box[2] - box[0] < 3 || box[3] - box[1] < 6) continue;
      const hit = document.elementFromPoint((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
      // Covered by something else (a dialog, or scrolled out of its box): not visible there.
      if (!hit || !(hit === el || el.contains(hit) || hit.contains(el))) continue;
      out.push({
        text: text.slice(0, 48),
        where: describe(el),
        color: style.color,
        size: parseFloat(style.fontSize),
        weight: parseInt(style.fontWeight, 10),
        opacity: opacity(el),
        large,
        box: box.map(Math.round),
      });
    }
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode()); ) {
    const text = node.nodeValue.replace(/\s+/g, ' ').trim();
    if (!text || !node.parentElement) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    add(node.parentElement, text, range.getClientRects());
  }
  for (const field of document.querySelectorAll('input, textarea')) {
    if (!field.value || ['range', 'checkbox', 'radio', 'hidden', 'file'].includes(field.type)) continue;
    const r = field.getBoundingClientRect();
    const s = getComputedStyle(field);
    const inset = (v) => parseFloat(v) || 0;
    add(field, field.value, [
      new DOMRect(r.left + inset(s.paddingLeft), r.top + inset(s.paddingTop), r.width - inset(s.paddingLeft) - inset(s.paddingRight), r.height - inset(s.paddingTop) - inset(s.paddingBottom)),
    ]);
  }
  // Icons that carry meaning (a state, a kind): their stroke is the current colour, held to 3:1 like large text.
  for (const icon of document.querySelectorAll('[data-meaning]')) {
    add(icon, `icon: ${icon.getAttribute('data-meaning')}`, [icon.getBoundingClientRect()], true);
  }
  return out;
}

const HIDE_TEXT = `*, *::before, *::after, ::placeholder {
  color: transparent !important; -webkit-text-fill-color: transparent !important;
  text-shadow: none !important; caret-color: transparent !important; }`;

/**
 * The texts of the current state that fall short: each text's colour against the pixels behind its line box,
 * judged at the 2nd percentile of them, the least favourable but for a stray star or an anti-aliased edge, and
 * without rounding.
 */
export async function illegibleTexts(page) {
  const texts = await page.evaluate(visibleTexts);
  const style = await page.addStyleTag({ content: HIDE_TEXT });
  const shot = PNG.sync.read(await page.screenshot());
  await style.evaluate((el) => el.remove());
  const bad = [];
  for (const t of texts) {
    const colour = parseColour(t.color);
    if (!colour) continue;
    const alpha = colour.alpha * t.opacity;
    const large = t.large || t.size >= 24 || (t.size >= 18.66 && t.weight >= 700);
    const needed = large ? 3 : 4.5;
    const ratios = [];
    const [x0, y0, x1, y1] = t.box;
    for (let y = y0; y < y1; y += 1) {
      for (let x = x0; x < x1; x += 2) {
        const i = (y * shot.width + x) * 4;
        const behind = [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
        ratios.push(contrast(over(colour.rgb, alpha, behind), behind));
      }
    }
    if (!ratios.length) continue;
    ratios.sort((a, b) => a - b);
    const ratio = ratios[Math.floor(ratios.length * 0.02)];
    if (ratio < needed) bad.push(`${ratio.toFixed(3)}:1 < ${needed}:1  "${t.text}"  (${t.where})`);
  }
  return [...new Set(bad)];
}

const hit = (id, title, patch = {}) => ({
  id,
  slug: id,
  title,
  description: `${title}: a well-kept project with a description long enough to wrap onto a second line.`,
  iconUrl: '',
  downloads: 12_345_678,
  followers: 0,
  categories: [],
  projectType: 'mod',
  author: 'Team',
  versions: [],
  ...patch,
});
const file = (fileName, displayName, patch = {}) => ({ fileName, displayName, enabled: true, sizeBytes: 2048, kind: 'mod', ...patch });

const answers = (look) => ({
  ...healthy({ settings: settings(look), instances: [
    // The companion is on: the subtitle ends with its hint, far to the right, and the switch shows on.
    instance('vorn-default', 'Vorn Default', { prepared: true, vornVisuals: true, lastPlayed: '2026-01-02T10:00:00+00:00' }),
    instance('inst-fa11b4c3d2', 'Fabulously Optimized', { icon: 'modrinth', source: 'modrinth', mcVersion: '1.21.4' }),
    instance('inst-cf00112233', 'All the Mods 10', { icon: 'curseforge', source: 'curseforge', prepared: true, mcVersion: '1.21.1' }),
    instance('inst-77aa88bb99', 'Prism World', { source: 'imported' }),
  ] }),
  check_updates: {
    value: {
      ...upToDate,
      updateAvailable: true,
      releaseNotes: ['Smoother sky'],
      items: [{ kind: 'launcher', target: 'launcher', displayName: 'Vorn Launcher', currentVersion: '1.1.0', newVersion: '1.2.0', fileName: '', url: '', parts: [], sha256: '', sizeBytes: 4096 }],
    },
  },
  get_instance_files: { value: [file('sodium.jar', 'Sodium'), file('lithium.jar.disabled', 'Lithium', { enabled: false })] },
  get_instance_worlds: { value: [{ name: 'Survival One', folder: 'Survival One', lastModified: '2026-01-02 10:00', sizeBytes: 5 * 1048576 }] },
  get_loader_versions: { value: ['0.20.2', '0.20.1'] },
  list_java_runtimes: { value: [{ path: '/usr/lib/jvm/java-21/bin/java', version: '21.0.5', major: 21, vendor: 'Eclipse Adoptium', managed: false }] },
  modrinth_search: { value: { hits: [hit('sodium', 'Sodium'), hit('iris', 'Iris Shaders'), hit('lithium', 'Lithium')], total: 3 } },
  begin_ms_login: { value: { flowId: 'flow000001', userCode: 'ABCD-1234', verificationUri: 'https://www.microsoft.com/link', interval: 5 } },
});

/** The states a player sees: every view, every Settings section, the Home sub-tabs and the four dialogs. */
const STATES = [
  ['home', (p) => nav(p, 'Home')],
  ['home console', async (p) => {
    await p.evaluate(() => {
      for (const [level, line] of [['info', '[Vorn] Preparing Vorn Default'], ['warn', 'Slow chunk'], ['error', 'Missing texture']])
        window.__vornMock.emit('game-log', { instanceId: 'vorn-default', level, line });
    });
    await p.getByRole('tab', { name: 'Console' }).click();
  }],
  ['home mods', (p) => p.getByRole('tab', { name: /^Mods/ }).click()],
  // The companion switched off; the companion profile button of an older version.
  ['home companion off', (p) => p.locator('.instance-card', { hasText: 'Prism World' }).click()],
  ['home companion profile', (p) => p.locator('.instance-card', { hasText: 'Fabulously Optimized' }).click()],
  ['home curseforge pack', (p) => p.locator('.instance-card', { hasText: 'All the Mods 10' }).click()],
  ['modpacks', (p) => nav(p, 'Modpacks')],
  ['modpacks discover', (p) => p.getByRole('button', { name: 'Discover Modrinth' }).click()],
  ['mods', (p) => nav(p, 'Mods')],
  ['servers', (p) => nav(p, 'Servers')],
  ['wardrobe', (p) => nav(p, 'Wardrobe')],
  ['versions', (p) => nav(p, 'Versions')],
  ['patch notes', (p) => nav(p, 'Patch notes')],
  ...['Account', 'Updates', 'Launcher', 'Network', 'Game & Java', 'About'].map((section) => [
    `settings ${section}`,
    async (p) => {
      await p.getByRole('button', { name: 'Settings', exact: true }).click();
      await p.locator('.settings-menu-item', { hasText: section }).click();
    },
  ]),
  ['dialog update', async (p) => {
    await p.locator('.settings-menu-item', { hasText: 'Updates' }).click();
    await p.locator('.update-status-card').getByRole('button', { name: 'Install Update' }).click();
  }, true],
  ['dialog new instance', (p) => p.getByRole('button', { name: 'Create or import instance' }).click(), true],
  ['dialog instance settings', async (p) => {
    await p.getByRole('button', { name: 'Actions for Vorn Default', exact: true }).click();
    await p.getByRole('menuitem', { name: 'Settings' }).click();
  }, true],
  ['dialog sign-in', async (p) => {
    await p.getByTestId('account-pill').click();
    await p.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
    await eventually(async () => expect(await p.locator('.user-code').count()).toBe(1));
  }, true],
  ['account menu', (p) => p.getByTestId('account-pill').click()],
];
const nav = (page, name) => page.locator('.nav-pill', { hasText: name }).click();

// The screens whose texts lie on the sky itself (the others hold theirs in cards), for the other window sizes;
// Home once for an instance of each source its pill can name (none, Modrinth, CurseForge, imported).
const ON_THE_SKY = [
  ['home', (p) => p.locator('.instance-card', { hasText: 'Vorn Default' }).click()],
  ['home modrinth pack', (p) => p.locator('.instance-card', { hasText: 'Fabulously Optimized' }).click()],
  ['home curseforge pack', (p) => p.locator('.instance-card', { hasText: 'All the Mods 10' }).click()],
  ['home imported', (p) => p.locator('.instance-card', { hasText: 'Prism World' }).click()],
  ['settings', (p) => p.getByRole('button', { name: 'Settings', exact: true }).click()],
];
const OTHER_SIZES = [
  { width: 980, height: 640 },
  { width: 1440, height: 900 },
  { width: 1920, height: 1080 },
];

async function closeDialog(page) {
  const card = page.locator('.modal-card');
  const close = card.locator('[aria-label="Close"], button:text-is("Cancel"), button:text-is("Later")').first();
  await close.click();
  await eventually(async () => expect(await card.count()).toBe(0));
}

/** Waits until the page shows no busy line and no moving picture, so what is measured is the end state. */
async function settled(page) {
  await eventually(async () => expect(await page.locator('.content-area [role="status"], .modal-card [role="status"]').count()).toBe(0), 8000);
  await eventually(async () => expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('--scene-frost') !== '')).toBe(true), 8000);
  await eventually(async () => expect(await page.evaluate(() => [...document.images].every((i) => i.complete))).toBe(true), 8000);
}

/** The largest difference of any colour channel between two pictures of the same size. */
const largestDifference = (a, b) => {
  let most = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(a.data[i + c] - b.data[i + c]));
  }
  return most;
};

/**
 * How much of what lies behind `locator` shows through it: its inside (less `inset` for rounded corners) is
 * captured with and without `behind` (a selector) shown, with backdrop blur off as the web view may have it.
 */
export async function showThrough(page, locator, behind, [insetX, insetY]) {
  const box = await locator.boundingBox();
  const clip = { x: box.x + insetX, y: box.y + insetY, width: box.width - 2 * insetX, height: box.height - 2 * insetY };
  const noBlur = await page.addStyleTag({
    content: '* { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; animation-play-state: paused !important; }',
  });
  const shown = PNG.sync.read(await page.screenshot({ clip }));
  const hide = await page.addStyleTag({ content: `${behind} { visibility: hidden !important; }` });
  const hidden = PNG.sync.read(await page.screenshot({ clip }));
  await hide.evaluate((el) => el.remove());
  await noBlur.evaluate((el) => el.remove());
  return largestDifference(shown, hidden);
}

export function opacityTests({ browser, serverUrl }) {
  return [
    {
      name: 'legibility: dialogs and the bars on the sky hide what lies behind them, without relying on blur',
      run: () =>
        withMockPage(browser, serverUrl, answers({ appearance: 'dark', theme: 'horizon' }), {}, async (page) => {
          await eventually(async () => expect(await page.locator('.modal-card').count()).toBe(1));
          await closeDialog(page);
          await settled(page);
          // The pills, chips and the quick-join bar show nothing of the sky, its stars or the shooting star.
          for (const bar of ['.home-pill.engine', '.home-chip.home-version', '.home-join']) {
            const through = await showThrough(page, page.locator(bar), '.bg-scene', [12, 3]);
            expect(through <= 2, `${bar}: the scene behind changes it by ${through}`).toBe(true);
          }
          // Page text behind a dialog card changes the card by a few levels at most.
          const dialogs = [
            ['New Instance', (p) => p.getByRole('button', { name: 'Create or import instance' }).click()],
            ['Sign in with Microsoft', async (p) => {
              await p.getByTestId('account-pill').click();
              await p.getByRole('menuitem', { name: 'Sign in with Microsoft' }).click();
            }],
          ];
          for (const [name, open] of dialogs) {
            await open(page);
            const card = page.getByRole('dialog', { name });
            await eventually(async () => expect(await card.count()).toBe(1));
            await settled(page);
            const through = await showThrough(page, card, '.workspace', [20, 20]);
            expect(through <= 12, `${name}: the page behind changes the card by ${through}`).toBe(true);
            await closeDialog(page);
          }
        }),
    },
  ];
}

export function contrastTests({ browser, serverUrl, screens }) {
  const looks = [
    { appearance: 'dark', theme: 'horizon' },
    { appearance: 'light', theme: 'horizon' },
    { appearance: 'dark', theme: 'first-light' },
    { appearance: 'light', theme: 'first-light' },
  ];
  return looks.map((look) => ({
    name: `legibility: every text and meaningful icon of every screen and dialog meets its contrast, the companion on and off, at every window size (${look.appearance}, ${look.theme})`,
    run: () =>
      withMockPage(browser, serverUrl, answers(look), {}, async (page) => {
        // The start-up check finds an update: its dialog comes first.
        await eventually(async () => expect(await page.locator('.modal-card').count()).toBe(1));
        await closeDialog(page);
        const failures = [];
        for (const [name, go, dialog] of STATES) {
          await go(page);
          await settled(page);
          for (const line of await illegibleTexts(page)) failures.push(`${name}: ${line}`);
          await page.screenshot({ path: join(screens, `legibility-${look.appearance}-${look.theme}-${name.replace(/\W+/g, '-')}.png`) });
          if (dialog) await closeDialog(page);
          else await page.mouse.click(2, 300); // closes an open menu
        }
        for (const size of OTHER_SIZES) {
          await page.setViewportSize(size);
          for (const [name, go] of ON_THE_SKY) {
            await go(page);
            await settled(page);
            const where = `${name} at ${size.width}x${size.height}`;
            for (const line of await illegibleTexts(page)) failures.push(`${where}: ${line}`);
            await page.screenshot({ path: join(screens, `legibility-${look.appearance}-${look.theme}-${where.replace(/\W+/g, '-')}.png`) });
          }
        }
        const report = join(screens, `legibility-${look.appearance}-${look.theme}.txt`);
        writeFileSync(report, failures.join('\n') + '\n');
        expect(failures.length, `texts below their contrast (all in ${report}):\n  ${failures.join('\n  ')}\n`).toBe(0);
      }),
  }));
}
