// Plays the web build (build/web) in Debian's Chromium as a phone would: 390x844 CSS pixels at a
// device pixel ratio of 3, touch, mobile, WebGL through SwiftShader. It follows the game through
// the event lines the page prints to the console, one console.log each. It serves the page on
// the loopback itself and stops the server and the browser it started, whatever happens.
//
//   node tests/web/browser-test.mjs [WEB_DIR]
//
// Prints one line per check, the frames per second the page keeps, and "browser: N passed,
// M failed"; exits non-zero when a check fails. CHROMIUM names the browser when it is not
// `chromium` on PATH.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { serve } from '../../scripts/web-server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const webDir = resolve(process.argv[2] || join(root, 'build/web'));
const outDir = join(root, 'build/web-test');
// The driver is installed from this folder's package.json into build/web-test by scripts/test.
const { chromium } = createRequire(join(outDir, 'package.json'))('playwright-core');
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set CHROMIUM to the browser to use)');
}

// The pixels of a PNG (8-bit RGB or RGBA, not interlaced), as the screenshots are.
function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const data = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unexpected PNG format');
      channels = { 2: 3, 6: 4 }[data[9]];
      if (!channels) throw new Error('unexpected PNG colour type ' + data[9]);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels };
}

// A page of the game with everything it says to the console kept, in order.
async function openGame(context, query = '') {
  const page = await context.newPage();
  const game = { page, lines: [], errors: [], waiters: [] };
  page.on('console', (message) => {
    const text = message.text();
    if (message.type() === 'error') game.errors.push(text);
    if (message.type() === 'log') game.lines.push(text);
    game.waiters = game.waiters.filter((w) => !w(text));
  });
  page.on('pageerror', (error) => game.errors.push(String(error)));
  await page.goto(`${context.base}/index.html${query}`);
  return game;
}

function waitForLine(game, pattern, timeoutMs, from = 0) {
  const found = game.lines.slice(from).find((l) => pattern.test(l));
  if (found) return Promise.resolve(found);
  return new Promise((done, fail) => {
    const timer = setTimeout(() => {
      fail(new Error(`no line matching ${pattern} within ${timeoutMs / 1000} s; the last lines: ` +
                     JSON.stringify(game.lines.slice(-4))));
    }, timeoutMs);
    game.waiters.push((text) => {
      if (!pattern.test(text)) return false;
      clearTimeout(timer);
      done(text);
      return true;
    });
  });
}

// Touch events as a finger sends them, through the browser's own input (no mouse events). One
// DevTools session per page keeps the finger's state between events.
const sessions = new WeakMap();
async function touch(page, type, x, y) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  await sessions.get(page).send('Input.dispatchTouchEvent', {
    type,
    touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
  });
}

async function drag(page, from, to, steps = 12, stepMs = 30) {
  await touch(page, 'touchStart', from.x, from.y);
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(stepMs);
    await touch(page, 'touchMove', from.x + ((to.x - from.x) * i) / steps,
                from.y + ((to.y - from.y) * i) / steps);
  }
}

const checks = [];
function check(name, run) {
  checks.push({ name, run });
}

// The vibration toggle at the HUD's top right, in CSS pixels of the phone's screen.
const kToggle = { x: 352, y: 38 };

check('the page loads with no console error and prints the first loaded line', async (ctx) => {
  const game = await openGame(ctx);
  await waitForLine(game, /^frame \d+ level 0 loaded Level01$/, 60000);
  await game.page.waitForTimeout(1500);
  if (game.errors.length) throw new Error('console errors: ' + JSON.stringify(game.errors));
  // The canvas fills the phone's screen at its pixel ratio.
  const size = await game.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  if (size.join() !== '1170,2532,390,844') throw new Error('canvas size ' + size.join());
});

check('the canvas shows the level, not one flat colour', async (ctx) => {
  const game = await openGame(ctx);
  await waitForLine(game, /level 0 loaded/, 60000);
  await game.page.waitForTimeout(1500);
  const shot = await game.page.screenshot();
  mkdirSync(outDir, { recursive: true });
  writeFileSync(join(outDir, 'phone.png'), shot);
  const { width, height, channels, pixels } = decodePng(shot);
  const colours = new Set();
  for (let y = 0; y < height; y += 16)
    for (let x = 0; x < width; x += 16) {
      const i = (y * width + x) * channels;
      colours.add((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3);
    }
  if (colours.size < 20) throw new Error(`only ${colours.size} colours on the screen`);
});

check('a touch drag starts play; vibrations follow, and none once the HUD turns them off', async (ctx) => {
  await ctx.addInitScript(() => {
    window.vibrations = [];
    navigator.vibrate = (pattern) => {
      window.vibrations.push(pattern);
      return true;
    };
  });
  const game = await openGame(ctx);
  await waitForLine(game, /level 0 loaded/, 60000);
  await drag(game.page, { x: 195, y: 600 }, { x: 215, y: 600 });
  await waitForLine(game, /^frame \d+ state Started$/, 10000);
  // Keep the finger down, swaying, until the run gives a pulse.
  let felt = [];
  for (let i = 0, end = Date.now() + 60000; Date.now() < end && felt.length === 0; ++i) {
    await touch(game.page, 'touchMove', 195 + 40 * Math.sin(i / 4), 600);
    await game.page.waitForTimeout(200);
    felt = await game.page.evaluate(() => window.vibrations.slice());
  }
  await touch(game.page, 'touchEnd');
  if (!felt.length || !felt.every((ms) => Number.isInteger(ms) && ms > 0))
    throw new Error('navigator.vibrate was not called with durations: ' + JSON.stringify(felt));
  await touch(game.page, 'touchStart', kToggle.x, kToggle.y);
  await touch(game.page, 'touchEnd');
  await game.page.waitForTimeout(500);
  const before = await game.page.evaluate(() => window.vibrations.length);
  await drag(game.page, { x: 195, y: 600 }, { x: 175, y: 600 });
  for (let i = 0, end = Date.now() + 5000; Date.now() < end; ++i) {
    await touch(game.page, 'touchMove', 195 + 40 * Math.sin(i / 4), 600);
    await game.page.waitForTimeout(200);
  }
  await touch(game.page, 'touchEnd');
  const after = await game.page.evaluate(() => window.vibrations.length);
  if (after !== before) throw new Error(`${after - before} vibrations after the toggle`);
  if (game.errors.length) throw new Error('console errors: ' + JSON.stringify(game.errors));
});

check('with ?input=autoplay level 1 ends completed, and a reload starts level 2 from IndexedDB', async (ctx) => {
  const game = await openGame(ctx, '?input=autoplay');
  await waitForLine(game, /level 0 loaded Level01$/, 60000);
  const fps = await game.page.evaluate(() => new Promise((done) => {
    let frames = 0;
    const start = performance.now();
    const step = () => {
      ++frames;
      if (performance.now() - start < 3000) requestAnimationFrame(step);
      else done((frames * 1000) / (performance.now() - start));
    };
    requestAnimationFrame(step);
  }));
  console.log(`web frames per second: ${fps.toFixed(1)}`);
  const end = await waitForLine(game, /^frame \d+ level 0 (completed|failed)$/, 360000);
  if (!end.endsWith('completed')) throw new Error(end);
  await waitForLine(game, /level 1 loaded Level02$/, 20000);
  // The save is written back to IndexedDB after the change; give it a moment, then reload.
  await game.page.waitForTimeout(1000);
  const from = game.lines.length;
  await game.page.reload();
  const first = await waitForLine(game, /level \d+ loaded/, 60000, from);
  if (!/^frame 1 level 1 loaded Level02$/.test(first)) throw new Error('after the reload: ' + first);
});

check('a bad query value is one console error, and the game plays on with the default', async (ctx) => {
  const game = await openGame(ctx, '?seed=abc&input=autoplay');
  await waitForLine(game, /level 0 loaded/, 60000);
  await waitForLine(game, /state Started$/, 20000);
  if (game.errors.length !== 1 || !/\?seed: expected a whole number/.test(game.errors[0]))
    throw new Error('console errors: ' + JSON.stringify(game.errors));
});

const server = await serve(webDir, 0);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
});
let passed = 0, failed = 0;
try {
  for (const { name, run } of checks) {
    const context = await browser.newContext(phone);
    context.base = base;
    const started = Date.now();
    try {
      await run(context);
      ++passed;
      console.log(`ok    ${((Date.now() - started) / 1000).toFixed(1)}s  ${name}`);
    } catch (e) {
      ++failed;
      console.log(`FAIL  ${((Date.now() - started) / 1000).toFixed(1)}s  ${name}\n      ${e.message}`);
    } finally {
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
