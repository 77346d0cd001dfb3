// Draws the launcher's own artwork: the 1376x768 twilight-sky background (baseline JPEG) and the
// 256x256 logo (RGBA PNG). The scenes are SVG rendered by the machine's Chromium, so the gradients and
// soft glows come out smooth; ImageMagick turns the background into a baseline JPEG.
// Run from ui/: node scripts/make_artwork.mjs   (writes src/assets/vorn-horizon-bg.jpg and vorn-icon.png)
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const assets = join(here, '..', 'src', 'assets');
const W = 1376;
const H = 768;

// Seeded generator so that the picture is the same on every run.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function stars(rand) {
  const out = [];
  for (let i = 0; i < 260; i++) {
    const x = rand() * W;
    const y = Math.pow(rand(), 1.6) * H * 0.62;
    const fade = 1 - y / (H * 0.62);
    const r = rand() < 0.06 ? 1.5 + rand() * 0.8 : 0.5 + rand() * 0.8;
    const o = (0.25 + rand() * 0.75) * fade;
    out.push(`<circle cx="${x.toFixed(1)}" cy="${y.toFixed(1)}" r="${r.toFixed(2)}" fill="#fff" opacity="${o.toFixed(2)}"/>`);
  }
  // A few bright ones with a soft cross.
  for (let i = 0; i < 9; i++) {
    const x = 60 + rand() * (W - 120);
    const y = 30 + rand() * H * 0.34;
    out.push(`<g transform="translate(${x.toFixed(1)} ${y.toFixed(1)})" opacity="${(0.55 + rand() * 0.4).toFixed(2)}">
      <circle r="5" fill="url(#starGlow)"/>
      <rect x="-0.6" y="-7" width="1.2" height="14" fill="#fff" opacity=".55"/>
      <rect x="-7" y="-0.6" width="14" height="1.2" fill="#fff" opacity=".55"/>
      <circle r="1.3" fill="#fff"/></g>`);
  }
  return out.join('');
}

// A blocky ridge line: the terrain steps in whole blocks, like the game's landscape.
function ridge(rand, { base, amp, block, rough, phase }) {
  const pts = [];
  let x = 0;
  while (x <= W + block) {
    const n =
      Math.sin(x / 210 + phase) * 0.55 + Math.sin(x / 97 + phase * 2.3) * 0.3 + Math.sin(x / 41 + phase * 4.1) * rough;
    const y = Math.round((base - n * amp) / block) * block;
    pts.push([x, y]);
    x += block * (1 + Math.floor(rand() * 3));
  }
  let d = `M0 ${H} L0 ${pts[0][1]}`;
  for (let i = 0; i < pts.length; i++) {
    const [px, py] = pts[i];
    const nx = i + 1 < pts.length ? pts[i + 1][0] : W + block;
    d += ` L${px} ${py} L${nx} ${py}`;
  }
  return d + ` L${W + block} ${H} Z`;
}

function trees(rand, d, count, color) {
  // Small block trees standing on the nearest ridge.
  const out = [];
  const steps = [...d.matchAll(/L(\d+) (\d+) L(\d+) \2/g)].map((m) => [+m[1], +m[2], +m[3]]);
  for (let i = 0; i < count; i++) {
    const [x0, y, x1] = steps[Math.floor(rand() * steps.length)];
    if (x1 - x0 < 24) continue;
    const x = x0 + 6 + Math.floor(rand() * (x1 - x0 - 18));
    const h = 14 + Math.floor(rand() * 3) * 6;
    out.push(`<rect x="${x + 5}" y="${y - h}" width="6" height="${h}" fill="${color}"/>`);
    out.push(`<rect x="${x - 4}" y="${y - h - 18}" width="24" height="18" fill="${color}"/>`);
    out.push(`<rect x="${x + 2}" y="${y - h - 26}" width="12" height="8" fill="${color}"/>`);
  }
  return out.join('');
}

function background() {
  const rand = rng(20260104);
  const far = ridge(rand, { base: 560, amp: 70, block: 12, rough: 0.15, phase: 1.2 });
  const mid = ridge(rand, { base: 622, amp: 58, block: 16, rough: 0.2, phase: 3.7 });
  const near = ridge(rand, { base: 690, amp: 42, block: 24, rough: 0.25, phase: 5.9 });
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#07061c"/>
      <stop offset=".28" stop-color="#1a1650"/>
      <stop offset=".52" stop-color="#3d2a86"/>
      <stop offset=".68" stop-color="#7a3f9e"/>
      <stop offset=".80" stop-color="#c9618f"/>
      <stop offset=".9" stop-color="#f29a72"/>
      <stop offset="1" stop-color="#ffc98a"/>
    </linearGradient>
    <radialGradient id="sunGlow" cx=".3" cy=".86" r=".55">
      <stop offset="0" stop-color="#ffd9a0" stop-opacity=".75"/>
      <stop offset=".35" stop-color="#ff9a7a" stop-opacity=".28"/>
      <stop offset="1" stop-color="#ff9a7a" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="violetGlow" cx=".78" cy=".35" r=".45">
      <stop offset="0" stop-color="#8a6cff" stop-opacity=".30"/>
      <stop offset="1" stop-color="#8a6cff" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="starGlow">
      <stop offset="0" stop-color="#fff" stop-opacity=".9"/>
      <stop offset="1" stop-color="#fff" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="moonGlow">
      <stop offset=".25" stop-color="#fff3e6" stop-opacity=".55"/>
      <stop offset="1" stop-color="#c7b8ff" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="moon" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#fffaf1"/>
      <stop offset="1" stop-color="#e5dcff"/>
    </linearGradient>
    <linearGradient id="haze" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffb48a" stop-opacity="0"/>
      <stop offset="1" stop-color="#ffb48a" stop-opacity=".35"/>
    </linearGradient>
    <linearGradient id="farFill" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#6a3f8f"/><stop offset="1" stop-color="#4a2d72"/>
    </linearGradient>
    <linearGradient id="midFill" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#3a2363"/><stop offset="1" stop-color="#24174a"/>
    </linearGradient>
    <linearGradient id="nearFill" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#191236"/><stop offset="1" stop-color="#0c0a22"/>
    </linearGradient>
    <filter id="soft" x="-100%" y="-300%" width="300%" height="700%"><feGaussianBlur stdDeviation="40"/></filter>
    <filter id="grain"><feTurbulence type="fractalNoise" baseFrequency=".9" numOctaves="2" seed="7"/>
      <feColorMatrix values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  0 0 0 .035 0"/></filter>
  </defs>
  <rect width="${W}" height="${H}" fill="url(#sky)"/>
  <rect width="${W}" height="${H}" fill="url(#violetGlow)"/>
  <rect width="${W}" height="${H}" fill="url(#sunGlow)"/>
  <g>${stars(rand)}</g>
  <ellipse cx="380" cy="250" rx="340" ry="46" fill="#9b7cff" opacity=".10" filter="url(#soft)"/>
  <ellipse cx="980" cy="330" rx="420" ry="40" fill="#ff9fc0" opacity=".10" filter="url(#soft)"/>
  <g transform="translate(1124 150)">
    <circle r="120" fill="url(#moonGlow)"/>
    <circle r="44" fill="url(#moon)"/>
    <circle cx="-12" cy="-8" r="8" fill="#d9ceff" opacity=".55"/>
    <circle cx="14" cy="12" r="5.5" fill="#d9ceff" opacity=".5"/>
    <circle cx="8" cy="-20" r="4" fill="#d9ceff" opacity=".45"/>
  </g>
  <path d="${far}" fill="url(#farFill)"/>
  <rect y="${H * 0.62}" width="${W}" height="${H * 0.38}" fill="url(#haze)"/>
  <path d="${mid}" fill="url(#midFill)"/>
  <path d="${near}" fill="url(#nearFill)"/>
  ${trees(rand, near, 16, '#0c0a22')}
  <rect width="${W}" height="${H}" filter="url(#grain)"/>
</svg>`;
}

function logo() {
  // A "V" folded from two block faces under a star, on the launcher's violet.
  return `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#7b6bff"/>
      <stop offset=".55" stop-color="#4b34d6"/>
      <stop offset="1" stop-color="#24165f"/>
    </linearGradient>
    <radialGradient id="shine" cx=".28" cy=".18" r=".7">
      <stop offset="0" stop-color="#fff" stop-opacity=".35"/>
      <stop offset="1" stop-color="#fff" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="left" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e6e0ff"/>
    </linearGradient>
    <linearGradient id="right" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#c9bfff"/><stop offset="1" stop-color="#9d8cff"/>
    </linearGradient>
    <linearGradient id="horizon" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#ffb37a"/><stop offset="1" stop-color="#ff7aa8"/>
    </linearGradient>
  </defs>
  <rect width="256" height="256" rx="61" fill="url(#bg)"/>
  <rect width="256" height="256" rx="61" fill="url(#shine)"/>
  <clipPath id="round"><rect width="256" height="256" rx="61"/></clipPath>
  <path clip-path="url(#round)" d="M0 212 Q128 170 256 212 L256 256 L0 256 Z" fill="url(#horizon)" opacity=".22"/>
  <path d="M52 66 L96 66 L128 150 L128 204 Z" fill="url(#left)"/>
  <path d="M204 66 L160 66 L128 150 L128 204 Z" fill="url(#right)"/>
  <path d="M128 150 L128 204 L52 66 L66 66 Z" fill="#000" opacity=".06"/>
  <g transform="translate(128 50)">
    <path d="M0 -22 L5 -5 L22 0 L5 5 L0 22 L-5 5 L-22 0 L-5 -5 Z" fill="#fff"/>
  </g>
</svg>`;
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
const work = mkdtempSync(join(tmpdir(), 'vorn-art-'));
try {
  const page = await browser.newPage({ viewport: { width: W, height: H }, deviceScaleFactor: 1 });
  await page.setContent(`<html><body style="margin:0">${background()}</body></html>`);
  const png = join(work, 'bg.png');
  await page.screenshot({ path: png, clip: { x: 0, y: 0, width: W, height: H } });
  execFileSync('convert', [png, '-strip', '-interlace', 'none', '-sampling-factor', '4:2:0', '-quality', '90',
    join(assets, 'vorn-horizon-bg.jpg')]);

  const icon = await browser.newPage({ viewport: { width: 256, height: 256 }, deviceScaleFactor: 1 });
  await icon.setContent(`<html><body style="margin:0;background:transparent">${logo()}</body></html>`);
  await icon.screenshot({ path: join(assets, 'vorn-icon.png'), omitBackground: true,
    clip: { x: 0, y: 0, width: 256, height: 256 } });
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
console.log('artwork written to', assets);
