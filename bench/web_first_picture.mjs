// How soon the page shows the game: headless Chromium loads the served site
// in a fresh profile and the time from the navigation's start to the first
// picture of the program's screen drawn into the view (the page's
// 'spinword-first-picture' mark) is read, on a first visit and on a repeat
// visit in the same browser (the service worker and the caches serve it
// then). The same for a bare page from the same server: a canvas of the
// game's size filled once in the first frame (its 'bare-first-picture'
// mark). Each is the median of RUNS browsers; the page's figures as a ratio
// to the bare page's are the ones to compare across machines.
//
//   node bench/web_first_picture.mjs [--site DIR] [--runs N] [--timeline]
// --timeline prints, for the page's last run, the resource timing of each
// visit (when each file was asked for and when it had come, in ms from the
// navigation's start) and the page's marks.
// The site is build-web/site (./web.sh builds it).
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {Driver, freePort, waitFor} from '../tests/web/webdriver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const options = {site: join(root, 'build-web/site'), runs: 5, timeline: false};
for (let i = 2; i < process.argv.length; i++) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--site') {
    options.site = resolve(value);
    i++;
  } else if (name === '--runs') {
    options.runs = Number(value);
    i++;
  } else if (name === '--timeline') {
    options.timeline = true;
  } else {
    console.error('usage: node bench/web_first_picture.mjs [--site DIR] [--runs N] [--timeline]');
    process.exit(2);
  }
}
if (!(options.runs >= 1)) {
  console.error('--runs takes a number of runs, 1 or more');
  process.exit(2);
}
if (!existsSync(join(options.site, 'index.html'))) {
  console.error(`no site in ${options.site}: build it first (./web.sh)`);
  process.exit(2);
}

// The least a page can do to show a picture: the view's canvas, filled in
// the first frame, as the page draws the program's first picture.
const kBarePage = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#000"><canvas id="view" width="640" height="480"></canvas>
<script>
const c = document.getElementById('view').getContext('2d', {desynchronized: true, alpha: false});
requestAnimationFrame(() => {
  c.fillStyle = '#00a';
  c.fillRect(0, 0, 640, 480);
  performance.mark('bare-first-picture');
});
</script></body></html>
`;

// The site's files and the bare page, served together by one server. The
// page and the bare page are opened in browsers of their own, so the site's
// service worker never serves the bare page.
const served = mkdtempSync(join(tmpdir(), 'spinword-first-site-'));
for (const entry of readdirSync(options.site))
  symlinkSync(join(options.site, entry), join(served, entry));
writeFileSync(join(served, 'bare.html'), kBarePage);

const port = await freePort();
const origin = `http://127.0.0.1:${port}`;
const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
                                 '--directory', served], {stdio: 'ignore'});
const profiles = [];
let driver;

// The mark, in ms from the navigation's start, once the page has made it.
function markTime(browser, mark) {
  return waitFor(mark, async () => {
    const [entry] = await browser.run(
        'return performance.getEntriesByName(arguments[0]).map((e) => e.startTime)', mark);
    return entry === undefined ? null : {ms: entry};
  }, 30000).then((found) => found.ms);
}

// What the visit fetched and marked, in ms from the navigation's start.
function timeline(browser) {
  return browser.run(`
    const nav = performance.getEntriesByType('navigation')[0];
    const files = [nav, ...performance.getEntriesByType('resource')].map((e) => ({
      name: e.name.replace(location.origin + '/', '') || '(page)',
      start: e.startTime, worker: e.workerStart, response: e.responseStart, end: e.responseEnd,
    }));
    const marks = [...performance.getEntriesByType('mark'),
                   ...performance.getEntriesByType('paint')]
        .map((e) => ({name: e.name, at: e.startTime}));
    return {files, marks};`);
}

function printTimeline(title, {files, marks}) {
  const f = (x) => (x > 0 ? x.toFixed(0) : '-').padStart(7);
  console.log(`${title}: ms from the navigation's start`);
  console.log('  file                                   asked  worker  answer    came');
  for (const e of files)
    console.log(`  ${e.name.slice(0, 36).padEnd(36)} ${f(e.start)} ${f(e.worker)} ` +
                `${f(e.response)} ${f(e.end)}`);
  for (const m of marks.sort((a, b) => a.at - b.at))
    console.log(`  ${m.name.padEnd(36)} ${f(m.at)}`);
}

// One run: a fresh browser's first visit to `path`, then a repeat visit.
async function run(path, mark, {controlled}) {
  const profile = mkdtempSync(join(tmpdir(), 'spinword-first-'));
  profiles.push(profile);
  const browser = await driver.openBrowser(profile);
  try {
    await browser.go(`${origin}/${path}`);
    const first = await markTime(browser, mark);
    const firstTimeline = options.timeline ? await timeline(browser) : null;
    if (controlled) {
      // The offline copy is kept before the page comes again.
      await waitFor('the service worker', () => browser.run(
          'return navigator.serviceWorker.controller !== null'), 30000);
    }
    await browser.go('about:blank');
    await browser.go(`${origin}/${path}`);
    const repeat = await markTime(browser, mark);
    const repeatTimeline = options.timeline ? await timeline(browser) : null;
    return {first, repeat, firstTimeline, repeatTimeline};
  } finally {
    await browser.close().catch(() => {});
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

try {
  await waitFor('the server', async () => {
    try {
      return (await fetch(`${origin}/bare.html`)).ok;
    } catch {
      return false;
    }
  });
  driver = await Driver.start();
  const page = [], bare = [];
  // Taken in turns, so that whatever else the machine does weighs on both.
  for (let i = 0; i < options.runs; i++) {
    page.push(await run('', 'spinword-first-picture', {controlled: true}));
    bare.push(await run('bare.html', 'bare-first-picture', {controlled: false}));
  }
  const f = (x) => x.toFixed(0).padStart(6);
  const list = (runs, visit) => runs.map((r) => r[visit].toFixed(0)).join(' ');
  console.log(`first picture, ms from the navigation's start, median of ${options.runs} ` +
              '(each run)');
  const figures = {};
  for (const visit of ['first', 'repeat']) {
    figures[visit] = {page: median(page.map((r) => r[visit])),
                      bare: median(bare.map((r) => r[visit]))};
    console.log(`  ${visit.padEnd(6)} visit  page ${f(figures[visit].page)} ` +
                `(${list(page, visit)})   bare ${f(figures[visit].bare)} (${list(bare, visit)})`);
  }
  console.log('as a ratio to the bare page:');
  for (const visit of ['first', 'repeat']) {
    const ratio = figures[visit].page / figures[visit].bare;
    console.log(`  ${visit.padEnd(6)} visit  ${ratio.toFixed(2)}`);
  }
  if (options.timeline) {
    const last = page[page.length - 1];
    printTimeline('the page, first visit', last.firstTimeline);
    printTimeline('the page, repeat visit', last.repeatTimeline);
  }
} finally {
  if (driver) driver.stop();
  server.kill();
  for (const profile of profiles) rmSync(profile, {recursive: true, force: true});
  rmSync(served, {recursive: true, force: true});
}
