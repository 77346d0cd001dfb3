// A frosted copy of the background picture for the frame's glass panels. The panels show it as a fixed
// background, lined up with the scene behind them, so they look blurred also where the web engine draws
// without compositing and ignores backdrop-filter (WebKitGTK's software path).

type Matrix = [number, number, number, number, number, number, number, number, number];

const LR = 0.213;
const LG = 0.715;
const LB = 0.072;

function saturate(s: number): Matrix {
  return [LR + (1 - LR) * s, LG - LG * s, LB - LB * s, LR - LR * s, LG + (1 - LG) * s, LB - LB * s, LR - LR * s, LG - LG * s, LB + (1 - LB) * s];
}

function hueRotate(degrees: number): Matrix {
  const a = (degrees * Math.PI) / 180;
  const c = Math.cos(a);
  const s = Math.sin(a);
  return [
    LR + c * (1 - LR) - s * LR, LG - c * LG - s * LG, LB - c * LB + s * (1 - LB),
    LR - c * LR + s * 0.143, LG + c * (1 - LG) + s * 0.14, LB - c * LB - s * 0.283,
    LR - c * LR - s * (1 - LR), LG - c * LG + s * LG, LB + c * (1 - LB) + s * LB,
  ];
}

/** One pixel step per CSS filter function of `filter` (hue-rotate, saturate, brightness, contrast). */
export function filterSteps(filter: string): ((rgb: number[]) => number[])[] {
  const steps: ((rgb: number[]) => number[])[] = [];
  for (const [, fn, raw, unit] of filter.matchAll(/([a-z-]+)\(\s*(-?[\d.]+)(deg|%)?\s*\)/g)) {
    const v = unit === '%' ? Number(raw) / 100 : Number(raw);
    const clamp = (x: number) => Math.min(1, Math.max(0, x));
    const matrix = (m: Matrix) => (p: number[]) =>
      [0, 1, 2].map((i) => clamp(m[i * 3] * p[0] + m[i * 3 + 1] * p[1] + m[i * 3 + 2] * p[2]));
    if (fn === 'saturate') steps.push(matrix(saturate(v)));
    else if (fn === 'hue-rotate') steps.push(matrix(hueRotate(v)));
    else if (fn === 'brightness') steps.push((p) => p.map((x) => clamp(x * v)));
    else if (fn === 'contrast') steps.push((p) => p.map((x) => clamp(x * v + 0.5 - 0.5 * v)));
  }
  return steps;
}

function boxBlur(data: Uint8ClampedArray, width: number, height: number): void {
  const source = data.slice();
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        let n = 0;
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const xx = Math.min(width - 1, Math.max(0, x + dx));
            const yy = Math.min(height - 1, Math.max(0, y + dy));
            sum += source[(yy * width + xx) * 4 + c];
            n++;
          }
        }
        data[(y * width + x) * 4 + c] = sum / n;
      }
    }
  }
}

/**
 * Draws `url` small, passes it through the scene's filter and the panels' own saturation, softens it, and
 * gives it back as a data URL (stretched back to the window it reads as a strong blur). Null when the
 * picture cannot be drawn.
 */
export async function frostedPicture(url: string, filter: string, width = 64): Promise<string | null> {
  const picture = new Image();
  picture.src = url;
  try {
    await picture.decode();
  } catch {
    return null;
  }
  const height = Math.max(1, Math.round((width * picture.naturalHeight) / Math.max(1, picture.naturalWidth)));
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture, 0, 0, width, height);
  const image = context.getImageData(0, 0, width, height);
  const steps = [...filterSteps(filter), ...filterSteps('saturate(1.35)')];
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) {
    let p = [d[i] / 255, d[i + 1] / 255, d[i + 2] / 255];
    for (const step of steps) p = step(p);
    d[i] = p[0] * 255;
    d[i + 1] = p[1] * 255;
    d[i + 2] = p[2] * 255;
  }
  boxBlur(d, width, height);
  boxBlur(d, width, height);
  context.putImageData(image, 0, 0);
  return canvas.toDataURL('image/png');
}
