// What the page costs while it waits: headless Chromium (software drawing)
// loads the served site, is taken to a wait, left alone for a settling
// time, then every Chromium process's CPU time is read from /proc over a
// measuring time. Prints % of one core for the tab's renderer, the GPU
// (display) process, the browser process and all of them together, and the
// same for a bare page in the same browser (a canvas whose one 8 x 2
// rectangle blinks at the cursor's pace, no program behind it), and each
// wait's figures as a ratio to the bare page's: the figure to compare
// across machines.
//
//   node bench/web_idle.mjs [--site DIR] [--settle S] [--measure S] [--wait WAIT]...
// WAIT: title (the first question, its cursor blinking; the default), name
// (a player's name asked), editor (the editor's menu), command (a game's
// command wait, the graphics screen).
// The site is build-web/site (./web.sh builds it).
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {Driver, Keys, freePort, waitFor} from '../tests/web/webdriver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const options = {site: join(root, 'build-web/site'), settle: 10, measure: 30, waits: []};
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--site') options.site = resolve(value);
  else if (name === '--settle') options.settle = Number(value);
  else if (name === '--measure') options.measure = Number(value);
  else if (name === '--wait') options.waits.push(value);
  else {
    console.error(`usage: node bench/web_idle.mjs [--site DIR] [--settle S] [--measure S] ` +
                  `[--wait title|name|editor|command]...`);
    process.exit(2);
  }
}
if (options.waits.length === 0) options.waits.push('title');
if (!existsSync(join(options.site, 'index.html'))) {
  console.error(`no site in ${options.site}: build it first (./web.sh)`);
  process.exit(2);
}

const kTicksPerSecond = 100;  // USER_HZ

// The least a page at a blinking cursor does: one 8 x 2 rectangle drawn on
// and off every 16/70 s on a canvas of the game's size.
const kBarePage = 'data:text/html,' + encodeURIComponent(`<!doctype html>
<body style="margin:0;background:#000"><canvas id="view" width="640" height="480"></canvas>
<script>
const c = document.getElementById('view').getContext('2d', {desynchronized: true, alpha: false});
let on = false;
setInterval(() => {
  on = !on;
  c.fillStyle = on ? '#aaa' : '#000';
  c.fillRect(8, 14, 8, 2);
}, 16000 / 70);
</script>`);

// Chromium's processes: pid -> kind (browser, renderer, gpu-process, ...).
function chromiumProcesses() {
  const found = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let command;
    try {
      // Chromium rewrites its command line into one string of blanks.
      command = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split(/[\0 ]/);
    } catch {
      continue;
    }
    if (!/\/chromium$/.test(command[0] || '')) continue;
    const type = command.find((a) => a.startsWith('--type='));
    found.set(Number(entry), type ? type.slice('--type='.length) : 'browser');
  }
  return found;
}

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);  // utime + stime
  } catch {
    return null;
  }
}

function sleep(seconds) {
  return new Promise((r) => setTimeout(r, seconds * 1000));
}

const port = await freePort();
const url = `http://127.0.0.1:${port}/`;
const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
                                 '--directory', options.site], {stdio: 'ignore'});
const profile = mkdtempSync(join(tmpdir(), 'spinword-idle-'));
let driver, browser;
try {
  await waitFor('the server', async () => {
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  });
  driver = await Driver.start();
  browser = await driver.openBrowser(profile);
  const state = () => browser.run('return window.spinword || null');
  let waitsSeen = 0;
  const awaitKeyWait = async (what) => {
    const s = await waitFor(what, async () => {
      const s = await state();
      return s && s.awaitingKey && s.keyWaits > waitsSeen ? s : null;
    }, 20000);
    waitsSeen = s.keyWaits;
    return s;
  };
  const press = async (key, shift) => {
    await browser.pressKey(key, shift);
    return awaitKeyWait(`the wait after ${key}`);
  };

  // Settles, then measures every Chromium process's CPU, % of a core.
  const measure = async () => {
    await sleep(options.settle);
    const before = new Map();
    for (const [pid, kind] of chromiumProcesses()) before.set(pid, {kind, ticks: cpuTicks(pid)});
    await sleep(options.measure);
    // The tab's renderer is the busiest one (the others draw the browser's
    // own pages, none of them shown).
    const spent = {renderer: 0, 'gpu-process': 0, browser: 0, all: 0};
    for (const [pid, {kind, ticks}] of before) {
      const now = cpuTicks(pid);
      if (ticks === null || now === null) continue;
      const percent = (now - ticks) / kTicksPerSecond / options.measure * 100;
      if (kind === 'renderer') spent.renderer = Math.max(spent.renderer, percent);
      else if (kind in spent) spent[kind] += percent;
      spent.all += percent;
    }
    return spent;
  };
  const measured = [];
  for (const wait of options.waits) {
    await browser.go(url);
    waitsSeen = 0;
    await awaitKeyWait('the first question');
    let s;
    if (wait === 'command') {
      // No instructions, no editor, one player named A, then the game.
      for (const key of ['n', 'n', '1']) await press(key);
      await press('a', true);
      s = await press(Keys.Enter);
      s = await waitFor('the command wait', async () => {
        const now = await state();
        return now.phase === 'AwaitCommand' && now.awaitingKey ? now : null;
      }, 30000);
    } else if (wait === 'name') {
      for (const key of ['n', 'n', '1']) await press(key);  // the first player's name
    } else if (wait === 'editor') {
      for (const key of ['n', 'y']) await press(key);  // the editor's menu
    } else if (wait !== 'title') {
      throw new Error(`no such wait: ${wait}`);
    }
    s = await state();
    measured.push({wait, phase: s.phase, spent: await measure()});
  }
  await browser.go(kBarePage);
  const bare = await measure();
  const f = (x) => x.toFixed(2).padStart(7);
  const line = (name, phase, spent) =>
    `${name.padEnd(8)} ${phase.padEnd(16)} ${f(spent.renderer)} ` +
    `${f(spent['gpu-process'])} ${f(spent.browser)} ${f(spent.all)}`;
  console.log('wait     phase            renderer   gpu   browser   all   (% of a core)');
  for (const {wait, phase, spent} of measured) console.log(line(wait, phase, spent));
  console.log(line('bare', '(blinking page)', bare));
  console.log('as a ratio to the bare page:');
  const r = (a, b) => (b > 0 ? (a / b).toFixed(2) : '-').padStart(7);
  for (const {wait, phase, spent} of measured)
    console.log(`${wait.padEnd(8)} ${phase.padEnd(16)} ${r(spent.renderer, bare.renderer)} ` +
                `${r(spent['gpu-process'], bare['gpu-process'])} ` +
                `${r(spent.browser, bare.browser)} ${r(spent.all, bare.all)}`);
} finally {
  if (browser) await browser.close().catch(() => {});
  if (driver) driver.stop();
  server.kill();
  rmSync(profile, {recursive: true, force: true});
}
