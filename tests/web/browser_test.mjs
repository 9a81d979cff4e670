// The page in a real browser: headless Chromium loads the served site, types
// the keys of short sessions, and the canvas must show, pixel for pixel, what
// the headless frontend's screenshot of the same keys on the same files
// shows. Puzzles added and deleted in the page must outlast a reload and a
// browser restart; export and import must say and do what the command line
// does.
//
// The game screen depends on the time of day only once a puzzle is drawn,
// so the page is stopped where the round begins (?until=RoundSetup, as
// --until does), before the draw.
//
//   node --test tests/web/browser_test.mjs
// Environment: SPINWORD_BINARY (a native spinword), SPINWORD_STARTER (its
// starter SPINWORD.DAT); the site is build-web/site, served by ./web.sh serve.
import assert from 'node:assert/strict';
import {execFileSync, spawn, spawnSync} from 'node:child_process';
import {copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
  utimesSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {decodeRgbPng, readRgbPng} from './png.mjs';
import {Driver, Keys, freePort, waitFor} from './webdriver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const binary = resolve(process.env.SPINWORD_BINARY || join(root, 'build/spinword'));
const starter = resolve(process.env.SPINWORD_STARTER || join(root, 'build/starter/SPINWORD.DAT'));
const work = mkdtempSync(join(tmpdir(), 'spinword-web-test-'));

let server, driver, url;
let keepWork = false;  // a failure's pictures stay for a look

async function startServer(port) {
  // It builds first: a build with nothing to do takes a few seconds.
  server = spawn(join(root, 'web.sh'), ['serve', String(port)], {stdio: 'ignore'});
  await waitFor('the server', async () => {
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  }, 60000);
}

async function stopServer() {
  const stopped = new Promise((r) => server.once('exit', r));
  server.kill();
  await stopped;
}

before(async () => {
  assert.ok(existsSync(join(root, 'build-web/site/index.html')), 'build the site first: ./web.sh');
  const port = await freePort();
  url = `http://127.0.0.1:${port}/`;
  await startServer(port);
  driver = await Driver.start();
});

after(() => {
  driver?.stop();
  server?.kill();
  if (!keepWork) rmSync(work, {recursive: true, force: true});
});

// A session's keys, written as in a key script: single characters, "text",
// <Name>.
function tokens(keys) {
  return keys.match(/"[^"]*"|<[^>]+>|\S/g) || [];
}

// The keys the browser presses for them: a capital is the plain letter key
// (the program keeps Caps Lock on), a small letter the key with Shift.
function browserKeys(keys) {
  const presses = [];
  for (const token of tokens(keys)) {
    if (token.startsWith('<')) {
      presses.push({key: Keys[token.slice(1, -1)], shift: false});
      continue;
    }
    const text = token.startsWith('"') ? token.slice(1, -1) : token;
    for (const c of text) {
      if (c >= 'A' && c <= 'Z') presses.push({key: c.toLowerCase(), shift: false});
      else if (c >= 'a' && c <= 'z') presses.push({key: c, shift: true});
      else presses.push({key: c, shift: false});
    }
  }
  return presses;
}

// The headless frontend's screenshot of a session; the run changes `dir` as
// the page's changes IndexedDB.
function headlessScreenshot(name, dir, keys, until) {
  const keyFile = join(work, `${name}.keys`);
  const png = join(work, `${name}.expected.png`);
  writeFileSync(keyFile, keys + '\n');
  const args = ['--headless', '--dir', dir, '--keys', keyFile, '--screenshot', png];
  if (until) args.push('--until', until);
  execFileSync(binary, args);
  return readRgbPng(png);
}

function dataDir(name) {
  const dir = join(work, name);
  mkdirSync(dir);
  copyFileSync(starter, join(dir, 'SPINWORD.DAT'));
  return dir;
}

// What the native puzzle tools say and return, run where `file` is, so that
// their messages name it as the page's do.
function nativeTool(args, dir, cwd) {
  const r = spawnSync(binary, [...args, '--dir', dir], {cwd, stdio: 'pipe'});
  return {status: r.status, out: r.stdout, err: r.stderr.toString()};
}
function nativeImport(file, dir) {
  const r = nativeTool(['--import-puzzles', file.split('/').pop()], dir, dirname(file));
  return {status: r.status, messages: r.out.toString() + (r.err || '')};
}

class Page {
  constructor(browser) {
    this.browser = browser;
    this.waitsSeen = 0;
  }
  state() {
    return this.browser.run('return window.spinword || null');
  }
  async load(query = '') {
    await this.browser.go(url + query);
    this.waitsSeen = 0;
    await this.awaitKeyWait('the first question');
  }
  // Until the program sleeps waiting for a key, in a wait begun after the
  // last key: where the headless frontend gives the next key of the script.
  async awaitKeyWait(what) {
    const s = await waitFor(`${what} (awaiting a key)`, async () => {
      const s = await this.state();
      return s && s.awaitingKey && s.keyWaits > this.waitsSeen ? s : null;
    });
    this.waitsSeen = s.keyWaits;
  }
  async type(keys, {thenEnds = false} = {}) {
    const presses = browserKeys(keys);
    for (let i = 0; i < presses.length; ++i) {
      await this.browser.pressKey(presses[i].key, presses[i].shift);
      if (i + 1 < presses.length || !thenEnds) await this.awaitKeyWait(`after key ${i + 1} of ${keys}`);
    }
    if (thenEnds) await waitFor(`the end after ${keys}`, async () => (await this.state()).ended);
  }
  async canvas() {
    const [width, height, base64] = await this.browser.run(`
      const canvas = document.getElementById('screen');
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < rgba.length; i += 4)
        text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
      return [canvas.width, canvas.height, btoa(text)];`);
    return {width, height, rgb: Buffer.from(base64, 'base64')};
  }
  // The canvas must become the expected picture: in the text mode the
  // cursor blinks, and the screenshot shows it on.
  async shows(name, expected) {
    let last;
    try {
      await waitFor(`the canvas to show ${name}`, async () => {
        last = await this.canvas();
        return last.width === expected.width && last.height === expected.height &&
            last.rgb.equals(expected.rgb);
      }, 3000, 100);
    } catch (e) {
      keepWork = true;
      const saved = join(work, `${name}.canvas.png`);
      const dataUrl = await this.browser.run(
          "return document.getElementById('screen').toDataURL('image/png')");
      writeFileSync(saved, Buffer.from(dataUrl.split(',')[1], 'base64'));
      let differ = 0;
      if (last.width === expected.width && last.height === expected.height)
        for (let i = 0; i < last.rgb.length; i += 3)
          if (last.rgb.compare(expected.rgb, i, i + 3, i, i + 3) !== 0) ++differ;
      assert.fail(`${name}: the canvas is ${last.width} x ${last.height} with ${differ} pixels ` +
                  `unlike the ${expected.width} x ${expected.height} screenshot; it is kept ` +
                  `as ${saved}`);
    }
  }
  async importFile(file) {
    await this.browser.run('window.spinword.lastImport = null');
    await this.browser.sendFile('#import-file', file);
    return waitFor('the import', async () => (await this.state()).lastImport);
  }
}

test('the page plays as the headless frontend does, and keeps its files', async (t) => {
  const profile = join(work, 'profile');
  const downloads = join(work, 'downloads');
  mkdirSync(downloads);
  const open = async () => new Page(await driver.openBrowser(profile, {downloads}));
  let page = await open();
  const played = dataDir('played');  // what the page's IndexedDB holds, kept alike

  // Screens of the starter set, read only.
  const screens = [
    {name: 'title', keys: ''},
    {name: 'instructions', keys: 'Y'},
    {name: 'editor-menu', keys: 'N Y'},
    {name: 'players', keys: 'N N 1 "Ann"'},
    {name: 'game-start', keys: 'N N 1 "ANN" <Enter>', until: 'RoundSetup'},
  ];
  for (const s of screens) {
    await t.test(s.name, async () => {
      const expected = headlessScreenshot(s.name, dataDir(s.name), s.keys, s.until);
      await page.load(s.until ? `?until=${s.until}` : '');
      await page.type(s.keys, {thenEnds: Boolean(s.until)});
      await page.shows(s.name, expected);
    });
  }

  await t.test('the game keeps its keys from the browser, and only those', async () => {
    await page.load();
    await page.browser.run(`
      window.kept = {};
      window.addEventListener('keydown', (e) => { window.kept[e.code] = e.defaultPrevented; });`);
    const presses = [
      {key: Keys.F1, code: 'F1', kept: true}, {key: Keys.F3, code: 'F3', kept: true},
      {key: Keys.F5, code: 'F5', kept: true}, {key: Keys.F6, code: 'F6', kept: true},
      {key: Keys.Backspace, code: 'Backspace', kept: true},
      {key: Keys.Tab, code: 'Tab', kept: true}, {key: "'", code: 'Quote', kept: true},
      {key: Keys.F11, code: 'F11', kept: false}, {key: Keys.F12, code: 'F12', kept: false},
      {key: 'r', modifier: Keys.Control, code: 'KeyR', kept: false},
    ];
    for (const p of presses) await page.browser.pressKey(p.key, p.modifier);
    const kept = await page.browser.run('return window.kept');
    for (const p of presses) assert.equal(kept[p.code], p.kept, p.code);
  });

  await t.test('sound starts with the first key and follows the program clock', async () => {
    // The game's opening flourish clicks at every step of the wheel and ends
    // with a tune; each piece of sound must be due a moment after it is sent.
    await page.load('?until=RoundSetup');
    await page.browser.run(`
      const Context = window.AudioContext;
      window.heard = {contexts: 0, pieces: []};
      window.AudioContext = class extends Context {
        constructor(...args) { super(...args); window.heard.contexts += 1; window.madeContext = this; }
      };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function(when, offset) {
        window.heard.pieces.push({ahead: when - this.context.currentTime, length: this.buffer.length});
        return start.apply(this, arguments);
      };`);
    // The first key makes the page's one AudioContext; it runs (a thread of
    // its own busy) only once there is something to hear.
    await page.type('N');
    assert.equal((await page.browser.run('return window.heard')).contexts, 1);
    await waitFor('the context to wait for a sound',
                  () => page.browser.run("return window.madeContext.state === 'suspended'"));
    await page.type('N 1 "ANN" <Enter>', {thenEnds: true});
    // Sent at most a piece (0.25 s) plus the latency (0.05 s) ahead.
    const heard = await waitFor('the flourish\'s clicks', async () => {
      const h = await page.browser.run('return window.heard');
      return h.pieces.length > 20 ? h : null;
    });
    assert.equal(heard.contexts, 1);
    for (const piece of heard.pieces)
      assert.ok(piece.ahead <= 0.31 && piece.length > 0, `a piece due ${piece.ahead} s ahead`);
  });

  const add = 'N Y 1 "SPORTS" <Enter> "A PUZZLE TYPED IN A BROWSER" <Enter>';
  await t.test('a puzzle added in the editor', async () => {
    const expected = headlessScreenshot('added', played, add);
    await page.load();
    await page.type(add);
    await page.shows('added', expected);
  });

  await t.test('is there after a reload', async () => {
    const expected = headlessScreenshot('reloaded', played, 'N Y');
    await page.browser.refresh();
    page.waitsSeen = 0;
    await page.awaitKeyWait('the first question after the reload');
    await page.type('N Y');
    await page.shows('reloaded', expected);
  });

  const good = join(work, 'more.txt');
  writeFileSync(good, 'CAPITALS\tOSLO\nCapitals\tLima\n# a comment\nSPORTS\tA PUZZLE TYPED IN A BROWSER\n');
  await t.test('import waits until the editor has closed the file', async () => {
    // The editor's menu is up: its next puzzle would go over an imported one.
    const refused = await page.importFile(good);
    assert.equal(refused.status, 1);
    assert.match(refused.messages, /no game or editor is running/);
    await page.type('5', {thenEnds: true});  // the editor's Quit ends the program
    const imported = await page.importFile(good);
    assert.deepEqual(imported, nativeImport(good, played));
  });

  await t.test('a puzzle deleted in the editor', async () => {
    // The last puzzle moves into the freed place, then the file is cut.
    const remove = 'N Y 2 4 "1" <Enter> "Y" <Enter>';
    const expected = headlessScreenshot('deleted', played, remove);
    await page.load();
    await page.type(remove);
    await page.shows('deleted', expected);
  });

  await t.test('all of it is there after the browser restarts', async () => {
    const expected = headlessScreenshot('restarted', played, 'N Y');
    await page.browser.close();
    page = await open();
    await page.load();
    await page.type('N Y');
    await page.shows('restarted', expected);
  });

  await t.test('a second tab waits for the first', async () => {
    // Each page stores all of its files at every write: two would undo each
    // other's changes.
    await page.load();
    const first = await page.browser.newTab();
    await page.browser.go(url);
    const message = await waitFor('the second tab\'s message', () => page.browser.run(
        "return document.getElementById('message').textContent.includes('another tab') && " +
        "document.getElementById('message').textContent"));
    assert.match(message, /open in another tab/);
    assert.equal((await page.state()).phase, '', 'the program started in the second tab');
    await page.browser.closeTab(first);
  });

  await t.test('a bad puzzle file is refused as on the command line', async () => {
    const bad = join(work, 'bad.txt');
    writeFileSync(bad, 'CAPITALS\tOSLO\nNO TAB HERE\nA CATEGORY FAR TOO LONG\tX\n');
    await page.load();
    const refused = await page.importFile(bad);
    assert.deepEqual(refused, nativeImport(bad, played));
    assert.equal(refused.status, 1);
  });

  await t.test('the export button saves what --export-puzzles writes', async () => {
    await page.browser.click('#export');
    const saved = join(downloads, 'spinword-puzzles.txt');
    await waitFor('the download', () => existsSync(saved) && readdirSync(downloads).length === 1);
    const native = nativeTool(['--export-puzzles'], played, work);
    assert.equal(native.status, 0);
    assert.ok(readFileSync(saved).equals(native.out), 'the exported text differs');
    // Imported as written: small letters are kept.
    assert.match(readFileSync(saved, 'latin1'), /Capitals\tLima\n/);
  });

  await t.test('the game so far, saved as a recording, plays back in the native program', async () => {
    // The recording holds the page's files as they were when it loaded: the
    // bare command replays it, in a folder of no data files, and the page's
    // folder is named nowhere in it.
    await page.load();
    await page.type('N N 2 "ANN" <Enter> "BOB" <Enter>');
    await page.browser.click('#save-recording');
    const saved = join(downloads, 'spinword-recording.txt');
    await waitFor('the recording', () => existsSync(saved) && readFileSync(saved).length > 0);
    assert.doesNotMatch(readFileSync(saved, 'latin1'), /<dir|\/spinword/);
    const elsewhere = join(work, 'replayed');
    mkdirSync(elsewhere);
    const png = join(work, 'replayed.png');
    const r = spawnSync(binary, ['--headless', '--replay', saved, '--screenshot', png],
        {stdio: 'pipe', cwd: elsewhere});
    assert.equal(r.status, 0, r.stderr.toString());
    await page.shows('replayed', readRgbPng(png));
  });

  await page.browser.close();
});

// The window frontend's rule: the largest 4:3 picture the area holds, or a
// whole multiple of 640 x 480 within a sixteenth of it.
function fitScreen(areaWidth, areaHeight) {
  let w = areaWidth, h = Math.floor(areaWidth * 3 / 4);
  if (areaWidth * 3 > areaHeight * 4) {
    h = areaHeight;
    w = Math.floor(areaHeight * 4 / 3);
  }
  const scale = Math.min(Math.floor(areaWidth / 640), Math.floor(areaHeight / 480));
  if (scale >= 1 && 480 * scale * 16 >= h * 15) return {w: 640 * scale, h: 480 * scale};
  return {w, h};
}

// A picture resampled as the page should show it at w x h: enlarged by whole
// multiples, each pixel copied, then reduced by area (each target pixel the
// mean of what it covers). `nearest` instead takes the pixel under each
// target pixel's centre, as a pixelated scaling does.
function resample(image, w, h, {nearest = false} = {}) {
  function taps(size, target) {
    const multiple = Math.max(1, Math.ceil(target / size));
    const big = size * multiple;
    const all = [];
    for (let t = 0; t < target; ++t) {
      const a = t * big / target, b = (t + 1) * big / target;
      if (nearest) {
        all.push([[Math.floor((a + b) / 2 / multiple), 1]]);
        continue;
      }
      const list = [];
      for (let i = Math.floor(a); i < b; ++i) {
        const share = Math.min(b, i + 1) - Math.max(a, i);
        if (share > 0) list.push([Math.floor(i / multiple), share / (b - a)]);
      }
      all.push(list);
    }
    return all;
  }
  const columns = taps(image.width, w), rows = taps(image.height, h);
  const out = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x)
      for (let c = 0; c < 3; ++c) {
        let sum = 0;
        for (const [sy, wy] of rows[y])
          for (const [sx, wx] of columns[x]) sum += wy * wx * image.rgb[(sy * image.width + sx) * 3 + c];
        out[(y * w + x) * 3 + c] = Math.round(sum);
      }
  return {width: w, height: h, rgb: out};
}

// The mean difference of two pictures of one size, in levels of 255 a channel.
function meanDifference(a, b) {
  let sum = 0;
  for (let i = 0; i < a.rgb.length; ++i) sum += Math.abs(a.rgb[i] - b.rgb[i]);
  return sum / a.rgb.length;
}

async function shownView(browser) {
  const [width, height, base64] = await browser.run(`
    const view = document.getElementById('view');
    const rgba = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
    const rgb = new Uint8Array(rgba.length / 4 * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 8192)
      text += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
    return [view.width, view.height, btoa(text)];`);
  return {width, height, rgb: Buffer.from(base64, 'base64')};
}

// The stage's size in the screen's pixels.
function stageArea(browser) {
  return browser.run(`
    const stage = document.getElementById('stage'), ratio = devicePixelRatio;
    const view = document.getElementById('view');
    return {w: Math.floor(stage.clientWidth * ratio), h: Math.floor(stage.clientHeight * ratio),
            view: {w: view.width, h: view.height}};`);
}

test('the page for every player', async (t) => {
  const page = new Page(await driver.openBrowser(join(work, 'profile-sizes')));

  await t.test('the picture is scaled as the window scales it, at every size', async () => {
    const expected = headlessScreenshot('sized', dataDir('sized'), 'N N 1 "ANN" <Enter>',
                                        'RoundSetup');
    await page.load('?until=RoundSetup');
    await page.type('N N 1 "ANN" <Enter>', {thenEnds: true});
    await page.shows('sized', expected);
    for (const [width, height] of [[800, 600], [1024, 768], [1366, 768], [1920, 1080]]) {
      await page.browser.cdp('Emulation.setDeviceMetricsOverride',
                             {width, height, deviceScaleFactor: 1, mobile: false});
      const area = await waitFor(`the view at ${width} x ${height}`, async () => {
        const a = await stageArea(page.browser);
        const fit = fitScreen(a.w, a.h);
        return a.view.w === fit.w && a.view.h === fit.h && a.w <= width ? a : null;
      });
      await new Promise((r) => setTimeout(r, 200));  // drawn at the next frame
      const shown = await shownView(page.browser);
      const wanted = resample(expected, shown.width, shown.height);
      const difference = meanDifference(shown, wanted);
      const pixelated = meanDifference(
          resample(expected, shown.width, shown.height, {nearest: true}), wanted);
      t.diagnostic(`${width} x ${height}: stage ${area.w} x ${area.h}, view ${shown.width} x ` +
                   `${shown.height}, mean difference ${difference.toFixed(2)} (pixelated ` +
                   `${pixelated.toFixed(2)})`);
      // Closer to the picture than a pixelated scaling by half, at least.
      assert.ok(difference < 1 && difference < pixelated / 2,
                `${width} x ${height}: the view differs by ${difference}`);
    }
    await page.browser.cdp('Emulation.clearDeviceMetricsOverride');
  });

  await t.test('the cursor blinks in the picture and the view while the program sleeps',
               async () => {
    const expected = headlessScreenshot('blink', dataDir('blink'), '');  // the cursor on
    await page.load();
    const wakes = () => page.browser.run('return Module.spinWakes || 0');
    const viewSum = () => page.browser.run(`
      const view = document.getElementById('view');
      const rgba = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
      let sum = 0;
      for (let i = 0; i < rgba.length; i += 4) sum = (sum * 31 + rgba[i] + rgba[i + 1]) >>> 0;
      return sum;`);
    const wakesBefore = await wakes();
    let on = 0, off = 0;
    const views = new Set();
    const end = Date.now() + 1500;  // three blinks and more
    while (Date.now() < end) {
      const shown = await page.canvas();
      views.add(await viewSum());
      // Where the picture differs from the screenshot: nowhere, or the
      // underline of one cell (the last two of its sixteen rows).
      let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
      for (let i = 0; i < shown.rgb.length; i += 3) {
        if (shown.rgb.compare(expected.rgb, i, i + 3, i, i + 3) === 0) continue;
        const x = (i / 3) % shown.width, y = Math.floor(i / 3 / shown.width);
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
      }
      if (x1 < 0) {
        ++on;
        continue;
      }
      ++off;
      assert.ok(Math.floor(x0 / 8) === Math.floor(x1 / 8) && y0 % 16 >= 14 &&
                Math.floor(y0 / 16) === Math.floor(y1 / 16),
                `the picture differs from the screenshot at (${x0}, ${y0})-(${x1}, ${y1})`);
    }
    assert.ok(on > 0 && off > 0, `the cursor was on in ${on} looks, off in ${off}`);
    assert.ok(views.size >= 2, 'the view never changed');
    assert.equal(await wakes(), wakesBefore, 'the blink woke the program');
  });

  await t.test('keys that no longer reach the game are said so over the picture', async () => {
    const hint = () => page.browser.run("return document.getElementById('focus-hint').hidden");
    // A headless browser's window has the system's focus on some machines
    // and not on others (in a chroot, not): the page is told it has it, as
    // a player's window in front has; what is tested is the focus within it.
    await page.browser.cdp('Emulation.setFocusEmulationEnabled', {enabled: true});
    await page.load();
    assert.equal(await hint(), true);
    await page.browser.click('#keys');
    await waitFor('the hint', async () => !(await hint()));
    await page.browser.click('#view');
    await waitFor('the hint to go', () => hint());
  });

  await t.test('an import refused in a game: its message goes at the next key, the ' +
               'picture keeps its size', async () => {
    await page.load();
    await page.type('N N 1 "ANN" <Enter>');  // the game waits for a command
    const size = await stageArea(page.browser);
    const good = join(work, 'during.txt');
    writeFileSync(good, 'CAPITALS\tOSLO\n');
    const refused = await page.importFile(good);
    assert.equal(refused.status, 1);
    const message = () => page.browser.run("return document.getElementById('message').textContent");
    assert.match(await message(), /no game or editor is running/);
    // The longest message: three lines of a bad file.
    const bad = join(work, 'three.txt');
    writeFileSync(bad, 'NO TAB HERE\nNOR HERE\nA CATEGORY FAR TOO LONG\tX\n');
    await page.importFile(bad);
    assert.deepEqual(await stageArea(page.browser), size);
    await page.browser.pressKey(Keys.F5);
    await waitFor('the message to go', async () => (await message()) === '');
  });

  await t.test('the keyboard\'s focus is shown around the picture, over none of it', async () => {
    // The title screen: its text begins in the first column ("Do you want
    // ..."), and the cursor blinks away from the edges.
    await page.load();
    const browser = page.browser;
    const rects = await browser.run(`
      const box = (e) => { const r = e.getBoundingClientRect();
                           return {x: r.x, y: r.y, width: r.width, height: r.height}; };
      return {stage: box(document.getElementById('stage')), view: box(document.getElementById('view'))};`);
    // The picture's first text column and a band of 3 pixels along each
    // edge, as the screen shows them; and what the screen shows around it.
    const edges = async () => {
      const shot = decodeRgbPng(await browser.screenshot(rects.view));
      const column = Math.ceil(shot.width / 80);
      const band = [];
      for (let y = 0; y < shot.height; ++y)
        for (let x = 0; x < shot.width; ++x)
          if (x < column || x >= shot.width - 3 || y < 3 || y >= shot.height - 3)
            band.push(...shot.rgb.subarray((y * shot.width + x) * 3, (y * shot.width + x + 1) * 3));
      return Buffer.from(band);
    };
    const around = async () => {
      const shot = decodeRgbPng(await browser.screenshot(rects.stage));
      const x0 = Math.floor(rects.view.x - rects.stage.x), y0 = Math.floor(rects.view.y - rects.stage.y);
      const x1 = Math.ceil(x0 + rects.view.width), y1 = Math.ceil(y0 + rects.view.height);
      const outside = [];
      for (let y = 0; y < shot.height; ++y)
        for (let x = 0; x < shot.width; ++x)
          if (x < x0 || x >= x1 || y < y0 || y >= y1)
            outside.push(...shot.rgb.subarray((y * shot.width + x) * 3, (y * shot.width + x + 1) * 3));
      return Buffer.from(outside);
    };
    const viewFocused = () => browser.run("return document.activeElement.id === 'view'");
    // Without the focus, then with it as a player who comes back from the
    // buttons by Shift+Tab gives it.
    await browser.click('#keys');
    assert.equal(await viewFocused(), false);
    const plain = {edges: await edges(), around: await around()};
    await browser.run("document.querySelector('#commands button').focus()");
    await browser.pressKey(Keys.Tab, true);
    assert.equal(await viewFocused(), true, 'Shift+Tab did not come back to the picture');
    const focused = {edges: await edges(), around: await around()};
    assert.ok(!focused.around.equals(plain.around), 'the focus is not shown around the picture');
    assert.ok(focused.edges.equals(plain.edges), 'the focus covers the picture\'s edge');
  });

  await t.test('Esc held takes the keys out of the game, to the buttons; Tab stays the game\'s',
               async () => {
    const browser = page.browser;
    const active = () => browser.run('return document.activeElement.id || document.activeElement.textContent');
    await page.load();
    await page.type('N Y 2');  // the EDIT menu, which Esc leaves
    for (const shift of [false, true]) {
      await browser.pressKey(Keys.Tab, shift);
      await page.awaitKeyWait('the Tab taken');
      assert.equal(await active(), 'view', `${shift ? 'Shift+' : ''}Tab took the focus away`);
    }
    await browser.pressKey(Keys.Esc, false, 1500);
    await waitFor('the focus on the buttons', () =>
      browser.run("return document.activeElement.closest('#commands') !== null"));
    assert.equal((await page.state()).phase, 'EditMenu', 'the Esc held reached the game');
    // From the buttons, Tab goes on to the files' buttons.
    const reached = new Set();
    for (let i = 0; i < 16; ++i) {
      await browser.pressKey(Keys.Tab);
      reached.add(await active());
    }
    for (const id of ['export', 'import', 'save-recording']) assert.ok(reached.has(id), id);
    // An Esc pressed and let go is the game's.
    await browser.click('#view');
    await browser.pressKey(Keys.Esc);
    await page.awaitKeyWait('the Esc');
    assert.equal((await page.state()).phase, 'EditorMainMenu');
  });

  await t.test('once the program has ended, Play again starts it anew with its files', async () => {
    // "Play again (y/n) ? N" ends the program; the top ten it wrote stays.
    const keys = 'N N 1 "ANN" <Enter> <F6> <Enter>';
    const played = dataDir('ended');
    headlessScreenshot('ended', played, keys + ' N');
    const browser = page.browser;
    await page.load();
    await page.type(keys);
    await page.type('N', {thenEnds: true});
    const shown = await browser.run(`return {
      panel: !document.getElementById('ended').hidden,
      focus: document.activeElement.id,
      buttons: [...document.querySelectorAll('#commands button')].filter((b) => !b.disabled).length};`);
    assert.deepEqual(shown, {panel: true, focus: 'play-again', buttons: 0});
    // No cursor blinks in what is left of the picture.
    const before = await page.canvas();
    for (let i = 0; i < 6; ++i) {
      await new Promise((r) => setTimeout(r, 150));
      assert.ok((await page.canvas()).rgb.equals(before.rgb), 'the picture still changes');
    }
    await browser.click('#play-again');
    page.waitsSeen = 0;
    await page.awaitKeyWait('the first question of the program started anew');
    const champions = await browser.run(
        "return btoa(String.fromCharCode(...Module.FS.readFile('/spinword/CHAMP.DAT')))");
    assert.ok(Buffer.from(champions, 'base64').equals(readFileSync(join(played, 'CHAMP.DAT'))),
              'the top ten differs');
  });

  await page.browser.close();
});

// The phrases the board and the category on the game screen can be, from the
// starter set: the board's hidden letters are any letter, its words three
// columns apart.
function candidates(screenText) {
  const rows = screenText.split('\n');
  const board = rows.filter((row) => row.includes('\u2592')).map((row) => row.trim());
  const words = board.join('   ').split(/ {3,}/).map(
      (word) => word.split(' ').map((c) => (c === '\u2592' ? '.' : `\\${c}`)).join(''));
  const pattern = new RegExp(`^${words.join(' ')}$`);
  const exported = nativeTool(['--export-puzzles'], dirname(starter), work).out.toString();
  return exported.split('\n').map((line) => line.split('\t'))
      .filter(([category, phrase]) => phrase && rows.some((row) => row.trim() === category) &&
              pattern.test(phrase))
      .map(([, phrase]) => phrase);
}

test('a phone plays a round by taps and its keyboard; the live region follows', async (t) => {
  const browser = await driver.openBrowser(join(work, 'profile-phone'),
                                           {phone: {width: 390, height: 844, pixelRatio: 3}});
  const page = new Page(browser);
  const tap = async (key) => {
    await browser.tap(`#commands [data-key="${key}"]`);
  };
  // Typed on the touch screen's keyboard: text with no key behind it.
  const typed = (text) => browser.cdp('Input.insertText', {text});
  const spoken = () => browser.run("return document.getElementById('spoken').textContent");
  // A wait that times out says where the program was.
  const settled = async (what, test) => {
    let last = null;
    try {
      return await waitFor(what, async () => {
        last = await page.state();
        return test(last) ? last : null;
      }, 15000);
    } catch (e) {
      e.message += ` (phase ${last?.phase}, awaiting a key ${last?.awaitingKey}, spoken ` +
          `${last?.spokenCount} times: ${JSON.stringify(await spoken())}; the screen:\n` +
          `${last?.screenText})`;
      throw e;
    }
  };

  await page.load();
  await browser.tap('#view');
  assert.equal(await browser.run('return document.activeElement.id'), 'touch-keys',
               'a tap on the picture brings up the keyboard');
  for (const key of ['N', 'N']) {
    await tap(key);
    await page.awaitKeyWait(`after ${key}`);
  }
  for (const c of '1ANN') {
    await typed(c);
    await page.awaitKeyWait(`after ${c}`);
  }
  await tap('Enter');
  let s = await settled('a command awaited', (s) => s.phase === 'AwaitCommand' && s.awaitingKey);
  const phrases = candidates(s.screenText);
  assert.ok(phrases.length > 0, `no starter puzzle fits ${s.screenText}`);

  await t.test('the live region says the spin and the call', async () => {
    // A spin that lands on a dollar value asks for a letter; another one
    // (BANKRUPT, LOSE TURN, FREE SPIN) gives the wheel to the player again,
    // after offering a free spin saved by an earlier one.
    for (let spins = 0; spins < 5; ++spins) {
      await tap('F1');
      s = await settled('the spin', (s) => s.phase === 'LetterPrompt' ||
                        (s.awaitingKey && ['AwaitCommand', 'FreeSpinOffer'].includes(s.phase)));
      if (s.phase === 'FreeSpinOffer') {
        await tap('Y');
        s = await settled('the free spin used', (s) => s.phase === 'AwaitCommand' && s.awaitingKey);
      }
      if (s.phase === 'LetterPrompt') break;
    }
    assert.equal(s.phase, 'LetterPrompt');
    const heard = await waitFor('the spin said', async () => {
      const text = await spoken();
      return /What letter please \?/.test(text) && text;
    });
    assert.match(heard, /^\$ +\d+$/m, 'the hub\'s value');
    // Several puzzles of the starter set may fit the board: the letter called
    // may not be in the one drawn. A call that misses only takes the prompt
    // and the countdown away (one player keeps the wheel), and a removal is
    // not said; a call that shows letters has the board said.
    // The letters show one by one, and the live region may say the board
    // between them: what it says last is the board as the call left it.
    const consonant = [...phrases[0]].find((c) => /[B-DF-HJ-NP-TV-Z]/.test(c));
    const waits = (await page.state()).keyWaits;
    await typed(consonant);
    s = await settled(`the call taken (${consonant}, from ${phrases.join(' | ')})`,
                      (s) => s.phase !== 'LetterPrompt' && s.awaitingKey && s.keyWaits > waits);
    const board = s.screenText.split('\n').filter((row) => row.includes(consonant) &&
                                                 row.includes('\u2592'));
    if (board.length > 0) {
      const said = board[0].trim().replace(/\u2592/g, '_');
      let last = '';
      await waitFor(`the board said after the call (${said})`, async () => {
        last = await spoken();
        return last.includes(said);
      }).catch((e) => {
        e.message += `; it says ${JSON.stringify(last)}`;
        throw e;
      });
    }
  });

  await t.test('the round ends with a guess typed on the touch keyboard', async () => {
    for (const phrase of phrases) {
      // Any notice in between goes with a key.
      s = await settled('a command awaited', (s) => s.awaitingKey);
      while (s.phase !== 'AwaitCommand') {
        // A free spin saved from the spins above is offered after a miss.
        await tap(s.phase === 'FreeSpinOffer' ? 'N' : 'Enter');
        s = await settled('a command awaited', (s) => s.awaitingKey && s.keyWaits > page.waitsSeen);
        page.waitsSeen = s.keyWaits;
      }
      page.waitsSeen = s.keyWaits;
      await tap('F3');
      await page.awaitKeyWait('the guess');
      for (const c of phrase) {
        await typed(c);
        await page.awaitKeyWait(`after ${c}`);
      }
      await tap('Enter');
      s = await settled('the guess taken', (s) => s.phase === 'WinRound' || s.awaitingKey);
      if (s.phase === 'WinRound') break;
    }
    assert.equal(s.phase, 'WinRound');
    assert.match(await waitFor('the win said', async () => {
      const text = await spoken();
      return /Congratulations/.test(text) && text;
    }), /ANN you have won/);
  });

  await browser.close();
});

test('a phone held sideways: the picture takes the height, the buttons go beside it',
     async () => {
  const browser = await driver.openBrowser(join(work, 'profile-sideways'),
                                           {phone: {width: 844, height: 390, pixelRatio: 3}});
  const page = new Page(browser);
  await page.load();
  const shown = await browser.run(`
    const box = (e) => { const r = e.getBoundingClientRect();
                         return {x: r.x, y: r.y, right: r.right, bottom: r.bottom, text: e.textContent}; };
    return {view: box(document.getElementById('view')),
            buttons: [...document.querySelectorAll('button')].filter((b) => b.offsetParent !== null).map(box),
            legend: getComputedStyle(document.getElementById('keys')).display,
            hint: document.getElementById('focus-hint').textContent,
            message: document.getElementById('message').textContent};`);
  const {view} = shown;
  // The whole height but the focus's border, at 4:3.
  assert.ok(view.bottom - view.y >= 380, `the picture is ${view.right - view.x} x ${view.bottom - view.y}`);
  assert.equal(shown.buttons.length, 15, shown.buttons.map((b) => b.text).join("|"));
  for (const b of shown.buttons) {
    assert.ok(b.x >= 0 && b.y >= 0 && b.right <= 844 && b.bottom <= 390, `${b.text} is out of sight`);
    assert.ok(b.x >= view.right || b.right <= view.x || b.y >= view.bottom || b.bottom <= view.y,
              `${b.text} is over the picture`);
  }
  // A touch screen is told to tap, and no keys.
  assert.equal(shown.legend, 'none');
  assert.equal(shown.hint, 'Tap to play');
  assert.match(shown.message, /^Tap the screen/);
  await browser.close();
});

// The next `count` transactions that write into IndexedDB fail at their
// commit as a used-up quota fails them: every request done, then an abort
// whose error is a QuotaExceededError.
function failStores(browser, count) {
  return browser.run(`
    window.failingStores = ${count};
    if (window.storesHooked) return;
    window.storesHooked = true;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function(...args) {
      const tx = transaction.apply(this, args);
      if (args[1] === 'readwrite' && window.failingStores > 0) {
        window.failingStores -= 1;
        tx.failing = {pending: 0};
      }
      return tx;
    };
    for (const name of ['get', 'put', 'delete']) {
      const request = IDBObjectStore.prototype[name];
      IDBObjectStore.prototype[name] = function(...args) {
        const made = request.apply(this, args);
        const failing = this.transaction.failing;
        if (!failing) return made;
        failing.pending += 1;
        const tx = this.transaction;
        made.addEventListener('success', () => {
          failing.pending -= 1;
          if (name === 'get' || failing.pending > 0) return;
          Object.defineProperty(tx, 'error', {
              value: new DOMException('The quota is used up.', 'QuotaExceededError')});
          tx.abort();
        });
        return made;
      };
    }`);
}

// The page's puzzles, as the export button gives them.
async function pageExport(browser) {
  await browser.run('window.spinword.lastExport = null; Module.spinExport()');
  const exported = await waitFor('the export', () => browser.run(
      'const e = window.spinword.lastExport; return e && btoa(String.fromCharCode(...e.text))'));
  return Buffer.from(exported, 'base64');
}

test('a store the browser refuses ends with the program\'s message; nothing is lost', async (t) => {
  const page = new Page(await driver.openBrowser(join(work, 'profile-full')));
  const browser = page.browser;
  const starter = nativeTool(['--export-puzzles'], dataDir('full'), work).out;

  await t.test('an import', async () => {
    await page.load();
    const file = join(work, 'refused.txt');
    writeFileSync(file, 'CAPITALS\tOSLO\n');
    await failStores(browser, 1);
    const refused = await page.importFile(file);
    assert.equal(refused.status, 2);
    assert.match(refused.messages, /nothing was imported: the disk is full/);
    // The program goes on, and the file is as it was, now and after a reload.
    await page.type('Y');
    assert.ok((await pageExport(browser)).equals(starter), 'the puzzles changed');
    await page.load();
    assert.ok((await pageExport(browser)).equals(starter), 'the stored puzzles changed');
  });

  await t.test('a puzzle added in the editor', async () => {
    const expected = headlessScreenshot('full', dataDir('full-editor'), 'N Y');
    await page.load();
    await page.type('N Y 1 "SPORTS" <Enter>');
    await failStores(browser, 1);
    await page.type('"NOT STORED" <Enter>');
    const text = (await page.state()).screenText;
    assert.match(text, /The puzzle was not added to SPINWORD\.DAT:\s+The disk is full\.\s+Nothing has been changed\./);
    await page.type('<Enter>');  // the editor's menu again
    assert.equal((await page.state()).phase, 'EditorMainMenu');
    await page.load();
    await page.type('N Y');
    await page.shows('full', expected);
  });

  await browser.close();
});

test('the starter puzzles are stored whole or not at all', async () => {
  // The first visit's writing of the starter set fails halfway: the folder
  // keeps no part of it, and the next visit stores it whole.
  const browser = await driver.openBrowser(join(work, 'profile-seed'));
  const page = new Page(browser);
  const {identifier} = await browser.cdp('Page.addScriptToEvaluateOnNewDocument', {source: `
    let module;
    Object.defineProperty(window, 'Module', {configurable: true, get: () => module, set(m) {
      module = m;
      m.preRun = [() => {
        const FS = m.FS, write = FS.write;
        let writes = 0;
        FS.write = function(stream, buffer, offset, length, ...rest) {
          if (!stream.path.startsWith('/spinword/')) return write.call(this, stream, buffer, offset, length, ...rest);
          writes += 1;
          if (writes === 1) return write.call(this, stream, buffer, offset, length >> 1, ...rest);
          if (writes === 2) throw new FS.ErrnoError(51);  // ENOSPC
          return write.call(this, stream, buffer, offset, length, ...rest);
        };
      }];
    }});`});
  await page.load();
  assert.deepEqual(await browser.run("return Module.FS.readdir('/spinword')"), ['.', '..']);
  const message = await browser.run("return document.getElementById('message').textContent");
  assert.match(message, /The starter puzzles could not be stored in this browser: the disk is full/);
  await browser.cdp('Page.removeScriptToEvaluateOnNewDocument', {identifier});
  await page.load();
  const starter = nativeTool(['--export-puzzles'], dataDir('seed'), work).out;
  assert.ok((await pageExport(browser)).equals(starter), 'the starter puzzles differ');
  await browser.close();
});

test('one page at a time, where the browser has no navigator.locks', async (t) => {
  // Served over plain http under a name other than localhost (as from a
  // server on the local network), the page is no secure context, and has no
  // navigator.locks. The name is mapped to this machine in the browser.
  const host = 'spinword.test';
  const site = `http://${host}:${new URL(url).port}/`;
  const page = new Page(await driver.openBrowser(join(work, 'profile-http'), {host}));
  const browser = page.browser;
  const open = async (what) => {
    await browser.go(site);
    page.waitsSeen = 0;
    await page.awaitKeyWait(what);
  };
  const message = () => browser.run("return document.getElementById('message').textContent");
  const waiting = async () => {
    await waitFor('the message that another tab has SPINWORD', async () =>
      /open in another tab/.test(await message()));
    const s = await page.state();
    assert.equal(s.phase, '', 'the program started');
    assert.equal(await browser.run("return document.getElementById('import').disabled"), true);
  };
  await open('the first tab');
  assert.deepEqual(await browser.run('return [isSecureContext, Boolean(navigator.locks)]'),
                   [false, false]);
  const first = await browser.tab();

  await t.test('a second tab waits, and starts when the first is closed', async () => {
    await browser.newTab();
    const second = await browser.tab();
    await browser.go(site);
    await waiting();
    await browser.toTab(first);
    await browser.closeTab(second);  // closes the first, back to the second
    page.waitsSeen = 0;
    await page.awaitKeyWait('the second tab started');
  });

  const imported = join(work, 'taken-over.txt');
  writeFileSync(imported, 'CAPITALS\tOSLO\n');
  await t.test('a page gone without letting go is taken over; the page it held for stores ' +
               'nothing more', async () => {
    // The lease as a page that crashed leaves it: its name, and no page to
    // answer to it. (It stands for any page this one lost the lease to.)
    const old = await browser.tab();
    await browser.run(`return new Promise((resolve, reject) => {
      const open = indexedDB.open('/spinword');
      open.onsuccess = () => {
        const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
        tx.objectStore('FILE_DATA').put({owner: 'crashed'}, 'lease');
        tx.oncomplete = () => resolve();
        tx.onabort = () => reject(tx.error);
      };
    })`);
    await browser.newTab();
    const taker = await browser.tab();
    await browser.go(site);
    page.waitsSeen = 0;
    await page.awaitKeyWait('the page that took over');
    assert.equal((await page.importFile(imported)).status, 0);
    // The old page's import is refused, and it says why.
    await browser.toTab(old);
    const refused = await page.importFile(imported);
    assert.equal(refused.status, 2);
    assert.match(refused.messages, /nothing was imported: it is in use by another program/);
    assert.match(await message(), /opened in another tab/);
    assert.equal(await browser.run("return document.getElementById('ended').hidden"), false);
    await browser.closeTab(taker);  // the old one
  });

  await t.test('what the page that took over stored is there after a reload', async () => {
    await open('the page again');
    const expected = dataDir('http');
    nativeImport(imported, expected);
    assert.ok((await pageExport(browser)).equals(
        nativeTool(['--export-puzzles'], expected, work).out), 'the puzzles differ');
  });

  await browser.close();
});

test('after one visit the page plays with the server gone, and installs as an app', async () => {
  const page = new Page(await driver.openBrowser(join(work, 'profile-offline')));
  await page.load();
  await waitFor('the service worker', () =>
    page.browser.run('return Boolean(navigator.serviceWorker.controller)'));
  const installable = await page.browser.cdp('Page.getInstallabilityErrors');
  assert.deepEqual(installable.installabilityErrors, []);
  const expected = headlessScreenshot('offline', dataDir('offline'), 'Y');
  const port = new URL(url).port;
  await stopServer();
  try {
    await page.browser.refresh();
    page.waitsSeen = 0;
    await page.awaitKeyWait('the first question with the server gone');
    await page.type('Y');
    await page.shows('offline', expected);
  } finally {
    await startServer(port);
    await page.browser.close();
  }
});

test('the kept copy answers a visit, and a new build served is kept for the next one',
     async () => {
  const page = new Page(await driver.openBrowser(join(work, 'profile-new-build')));
  const built = join(root, 'build-web/site/page.js');
  const original = readFileSync(built);
  try {
    await page.load();
    await waitFor('the service worker', () =>
      page.browser.run('return Boolean(navigator.serviceWorker.controller)'));
    // A new build of the page's script: it says so.
    writeFileSync(built, Buffer.concat([original, Buffer.from('\nwindow.spinwordBuild = 2;\n')]));
    await page.load();
    assert.equal(await page.browser.run('return window.spinwordBuild ?? null'), null,
                 'the visit waited for the server');
    // The visit had the worker look for a new build; the next one has it.
    const served = await waitFor('the new build kept', () => page.browser.run(`
      return caches.match('page.js').then((r) => r.text())
          .then((text) => text.includes('spinwordBuild'));`), 10000, 100);
    assert.ok(served);
    await page.load();
    assert.equal(await page.browser.run('return window.spinwordBuild ?? null'), 2,
                 'the visit after did not have the new build');
  } finally {
    writeFileSync(built, original);
    await page.browser.close();
  }
});

test('./web.sh serve builds what changed before it serves, and says nothing when nothing did',
     async () => {
  // The site as a change to the page's script leaves it: the built copy
  // older than its source, and unlike it.
  const built = join(root, 'build-web/site/page.js');
  const source = readFileSync(join(root, 'src/frontends/web/site/page.js'));
  writeFileSync(built, '// the page before the change\n');
  utimesSync(built, new Date(2000, 0, 1), new Date(2000, 0, 1));
  const serve = async () => {
    const port = await freePort();
    const served = spawn(join(root, 'web.sh'), ['serve', String(port)],
                         {stdio: ['ignore', 'pipe', 'ignore']});
    let said = '';
    served.stdout.on('data', (d) => { said += d; });
    const site = `http://127.0.0.1:${port}/`;
    await waitFor('the server', async () => {
      try {
        return (await fetch(site)).ok;
      } catch {
        return false;
      }
    }, 300000);
    const script = Buffer.from(await (await fetch(site + 'page.js')).arrayBuffer());
    const stopped = new Promise((r) => served.once('exit', r));
    served.kill();
    await stopped;
    return {script, said};
  };
  try {
    assert.ok((await serve()).script.equals(source), 'the page\'s script served is not the new one');
    const again = await serve();
    assert.ok(again.script.equals(source));
    assert.match(again.said, /^Serving build-web\/site\/ on http:/, 'the build with nothing to do spoke');
  } finally {
    if (!readFileSync(built).equals(source)) writeFileSync(built, source);
  }
});
