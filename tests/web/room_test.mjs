// Rooms in real browsers: a SPINWORD server (spinword --serve) and two
// headless Chromiums, each its own device with its own storage, over real
// WebSockets. One opens a room with "Play together", the other opens its
// link; they play a round seat by seat. At every step both devices show the
// same screen, and it is the server's own: the server records the room's
// game (--record-rooms), and before each key it took the recording holds
// the checksum of its screen, which each device's screen must match; at
// chosen steps the devices' pictures must equal, pixel for pixel, the
// headless frontend's screenshot of that recording played back to that
// moment. A key from the wrong seat changes nothing and the device says
// whose turn it is; a device that drops and comes back has its seat and the
// whole screen again; hostile clients in other rooms leave the game alone;
// and when the server is killed the devices say the connection is lost
// while CHAMP.DAT stays whole.
//
//   node --test tests/web/room_test.mjs
// Environment: SPINWORD_BINARY (a native spinword), SPINWORD_STARTER (its
// starter SPINWORD.DAT); the site is build-web/site (./web.sh).
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
  statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {readRgbPng} from './png.mjs';
import {Driver, Keys, freePort, waitFor} from './webdriver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const binary = resolve(process.env.SPINWORD_BINARY || join(root, 'build/spinword'));
const starter = resolve(process.env.SPINWORD_STARTER || join(root, 'build/starter/SPINWORD.DAT'));
const site = join(root, 'build-web/site');
const work = mkdtempSync(join(tmpdir(), 'spinword-room-test-'));
const data = join(work, 'data');
const records = join(work, 'records');

let server, driver, url;
let keepWork = false;

before(async () => {
  assert.ok(existsSync(join(site, 'room.js')), 'build the site first: ./web.sh');
  mkdirSync(data);
  mkdirSync(records);
  copyFileSync(starter, join(data, 'SPINWORD.DAT'));
  const port = await freePort();
  url = `http://127.0.0.1:${port}/`;
  server = spawn(binary, ['--serve', '--bind', '127.0.0.1', '--port', String(port), '--site', site,
    '--dir', data, '--record-rooms', records, '--max-per-address', '40'], {stdio: 'inherit'});
  await waitFor('the server', async () => {
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  });
  driver = await Driver.start();
});

after(() => {
  driver?.stop();
  server?.kill('SIGKILL');
  if (!keepWork) rmSync(work, {recursive: true, force: true});
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A device: a browser of its own in a room.
class Device {
  constructor(browser, name) {
    this.browser = browser;
    this.name = name;
  }
  run(script) {
    return this.browser.run(script);
  }
  async checksum() {
    return (await this.run('return window.Module._spin_room_checksum()')) >>> 0;
  }
  room() {
    return this.run('return window.spinRoom');
  }
  message() {
    return this.run("return document.getElementById('message').textContent");
  }
  text() {
    return this.run('return window.spinword.screenText');
  }
  async seated() {
    return waitFor(`${this.name}'s seat`, async () => {
      const r = await this.room();
      return r && r.seat !== null && r.connected ? r : null;
    }, 15000);
  }
  // The keys of a key script's tokens: a capital is the plain letter key.
  async type(keys) {
    for (const token of keys.match(/"[^"]*"|<[^>]+>|\S/g) || []) {
      if (token.startsWith('<')) {
        await this.browser.pressKey(Keys[token.slice(1, -1)]);
        continue;
      }
      for (const c of token.startsWith('"') ? token.slice(1, -1) : token)
        await this.browser.pressKey(c >= 'A' && c <= 'Z' ? c.toLowerCase() : c);
    }
  }
  async canvas() {
    const [width, height, base64] = await this.run(`
      const canvas = document.getElementById('screen');
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < rgba.length; i += 4)
        text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
      return [canvas.width, canvas.height, btoa(text)];`);
    return {width, height, rgb: Buffer.from(base64, 'base64')};
  }
  async noticeSince(count, text, ms = 5000) {
    return waitFor(`${this.name} to say "${text}"`, async () => {
      const notices = (await this.room()).notices;
      return notices.slice(count).some((n) => n.includes(text));
    }, ms);
  }
}

// Until every device shows the same screen and it holds still for `stillMs`.
async function settle(devices, stillMs = 400) {
  let last = null;
  let since = Date.now();
  return waitFor('the devices to show one still screen', async () => {
    const sums = await Promise.all(devices.map((d) => d.checksum()));
    const same = sums.every((s) => s === sums[0]);
    if (!same || sums[0] !== last) {
      last = same ? sums[0] : null;
      since = Date.now();
      return false;
    }
    return Date.now() - since >= stillMs ? sums[0] : false;
  }, 30000, 60);
}

// The checksums a recording holds before each key it took, in order.
function recordedChecks(text) {
  const checks = [];
  for (const line of text.split('\n')) {
    const m = line.match(/^<check ([0-9a-f]{8})> <at /);
    if (m) for (const _ of line.matchAll(/<at /g)) checks.push(parseInt(m[1], 16));
  }
  return checks;
}

// The headless frontend's screenshot of the recording played back up to
// (not including) its key number `key`, on a copy of the starter files.
function replayedTo(recording, key, name) {
  const lines = readFileSync(recording, 'utf8').split('\n');
  let seen = 0;
  const kept = [];
  for (const line of lines) {
    if (/^<check [0-9a-f]{8}> <at /.test(line) && seen++ === key) break;
    kept.push(line);
  }
  const cut = join(work, `${name}.rec`);
  writeFileSync(cut, kept.join('\n') + '\n');
  const dir = join(work, `${name}-data`);
  mkdirSync(dir);
  copyFileSync(starter, join(dir, 'SPINWORD.DAT'));
  const png = join(work, `${name}.png`);
  execFileSync(binary, ['--headless', '--replay', cut, '--dir', dir, '--screenshot', png]);
  return readRgbPng(png);
}

test('two devices play a round from their seats, as the server plays it', async (t) => {
  const steps = [];    // before each key the server takes: the devices' checksum, or null
  const pictures = {};  // by name: the key number after them, and both devices' pictures
  const ann = new Device(await driver.openBrowser(join(work, 'ann')), 'ANN');
  const bob = new Device(await driver.openBrowser(join(work, 'bob')), 'BOB');
  const both = [ann, bob];
  // Their browsers go with the test: stopping the driver leaves them running.
  t.after(async () => {
    for (const device of both) await device.browser.close().catch(() => {});
  });

  // A key the server takes: the screen before it is noted (null: the
  // screen moves on by itself, a countdown).
  async function play(device, keys, {moving = false} = {}) {
    for (const token of keys.match(/"[^"]*"|<[^>]+>|\S/g) || []) {
      const count = token.startsWith('"') ? token.length - 2 : 1;
      for (let i = 0; i < count; ++i) {
        steps.push(moving ? null : await settle(both));
        await device.type(token.startsWith('"') ? `"${token[i + 1]}"` : token);
      }
    }
  }
  async function picture(name) {
    await settle(both);
    pictures[name] = {key: steps.length, ann: await ann.canvas(), bob: await bob.canvas()};
  }
  // A key from the seat that may not act: refused, said, and nothing changes.
  async function refused(device, key, says) {
    const before = await settle(both);
    const count = (await device.room()).notices.length;
    await device.type(key);
    await device.noticeSince(count, says);
    assert.equal(await settle(both), before, `${device.name}'s ${key} changed the screen`);
  }
  // Until the server says the program is in `phase` with `seat` to act,
  // and the devices show one still screen.
  async function at(phase, seat) {
    await waitFor(`${phase} for seat ${seat}`, async () => {
      const r = await ann.room();
      return r.phase === phase && (seat === undefined || r.acting === seat);
    }, 30000);
    return settle(both);
  }

  await t.test('the page opens a room and shows its link; the link brings a second device in',
      async () => {
        await ann.browser.go(url);
        await waitFor('Play together', () =>
          ann.run("return Boolean(document.getElementById('play-together'))"));
        await ann.browser.click('#play-together');
        assert.equal((await ann.seated()).seat, 1);
        const link = await ann.run("return document.getElementById('room-link').href");
        assert.match(link, /\?room=[a-z2-7]{16}$/);
        await bob.browser.go(link);
        assert.equal((await bob.seated()).seat, 2);
        await ann.browser.click('#view');
        await bob.browser.click('#view');
        await settle(both);
      });

  await t.test('the title\'s questions are seat 1\'s; names from their own seats', async () => {
    await at('InstructionsPrompt', 1);
    await refused(bob, 'N', 'Player 1 answers here.');
    await play(ann, 'N N 2');
    await refused(bob, 'X', 'Player 1 is typing a name.');
    await play(ann, '"ANN" <Enter>');
    await refused(ann, 'X', 'Player 2 is typing a name.');
    await play(bob, '"BOB" <Enter>');
  });

  await t.test('a turn is its player\'s: the other seat\'s keys are refused', async () => {
    await at('AwaitCommand', 1);
    await picture('game');
    await refused(bob, '<F1>', 'It is ANN\'s turn.');
    await play(ann, '<F3>');
    await at('GuessCommand', 1);
    await play(ann, '"NO SUCH ANSWER" <Enter>');
    await at('AwaitCommand', 2);
    await refused(ann, '<F1>', 'It is BOB\'s turn.');
  });

  await t.test('the wheel turns on both devices alike', async () => {
    await play(bob, '<F1>');
    await waitFor('the spin', async () => (await bob.room()).phase !== 'AwaitCommand');
    const phase = await waitFor('the spin to end', async () => {
      const r = await bob.room();
      return ['LetterPrompt', 'AwaitCommand', 'FreeSpinOffer'].includes(r.phase) && r.phase;
    }, 20000);
    if (phase === 'LetterPrompt') await play(bob, 'T', {moving: true});
    if (phase === 'FreeSpinOffer') await play(bob, 'N', {moving: true});
    await at('AwaitCommand');
    await picture('spun');
  });

  await t.test('a device that drops and comes back has its seat and the screen', async () => {
    const before = await settle(both, 1500);
    await bob.browser.refresh();
    const room = await bob.seated();
    assert.equal(room.seat, 2);
    assert.equal(await settle(both), before);
    await bob.browser.click('#view');
    await picture('back');
  });

  await t.test('hostile clients in other rooms leave the game alone', async () => {
    const hostile = new Device(await driver.openBrowser(join(work, 'hostile')), 'hostile');
    await hostile.browser.go(url);
    const outcome = await hostile.run(`
      const code = () => Array.from(crypto.getRandomValues(new Uint8Array(16)),
          (b) => 'abcdefghijklmnopqrstuvwxyz234567'[b % 32]).join('');
      const base = location.origin.replace(/^http/, 'ws') + '/ws?room=';
      function attempt(first, then) {
        return new Promise((done) => {
          const ws = new WebSocket(base + code());
          ws.binaryType = 'arraybuffer';
          let said = '';
          ws.onopen = () => { ws.send(first); if (then) then(ws); };
          ws.onmessage = (e) => {
            const b = new Uint8Array(e.data);
            if (b[0] === 88) said = new TextDecoder().decode(b.slice(1));
          };
          ws.onclose = () => done(said || 'closed');
          setTimeout(() => done('still open'), 8000);
        });
      }
      const single = await Promise.all([
        attempt('\\u0001garbage'),
        attempt('key ' + 'A'.repeat(600)),
        attempt('open', (ws) => { for (let i = 0; i < 300; ++i) ws.send('key A'); }),
      ]);
      const many = [];
      for (let i = 0; i < 60; ++i) many.push(new WebSocket(base + code()));
      const results = single.concat(await Promise.all(
        many.map((ws) => new Promise((done) => {
          ws.binaryType = 'arraybuffer';
          let said = '';
          ws.onmessage = (e) => {
            const b = new Uint8Array(e.data);
            if (b[0] === 88) said = new TextDecoder().decode(b.slice(1));
          };
          // The browser opens a page's WebSockets to one server one at a
          // time: each is given its answer, then a moment to be closed.
          ws.onopen = () => setTimeout(() => done(said || 'open'), 1000);
          ws.onclose = () => done(said || 'closed');
        }))));
      many.forEach((ws) => ws.close());
      return results;`);
    assert.equal(outcome[0], 'That message is none of SPINWORD\'s.');
    assert.equal(outcome[1], 'closed');  // too large: cut off
    assert.equal(outcome[2], 'Too many messages: slow down.');
    const crowd = outcome.slice(3);
    assert.ok(crowd.filter((r) => r === 'Too many connections come from your address.').length >= 20,
        crowd.join(', '));
    await hostile.browser.close();
    // The game goes on: both devices alike, and a key counts.
    assert.equal((await ann.room()).connected && (await bob.room()).connected, true);
    await settle(both);
  });

  // The seat that acts at the wait for a command now.
  async function acting() {
    const r = await at('AwaitCommand');
    void r;
    return (await ann.room()).acting === 1 ? ann : bob;
  }

  await t.test('each step\'s screen is the server\'s, and the pictures its replay\'s', async () => {
    // One more key of the acting seat's, so that the recording has the
    // screen as it stands now: a letter at the wait for a command only beeps.
    await play(await acting(), 'Z');
    await settle(both);
    const recording = join(records, readdirSync(records).find((f) => f.endsWith('.txt')));
    const checks = recordedChecks(readFileSync(recording, 'utf8'));
    assert.equal(checks.length, steps.length, 'every key taken is in the recording');
    steps.forEach((sum, i) => {
      if (sum !== null) assert.equal(sum, checks[i], `the screen before key ${i + 1}`);
    });
    for (const [name, p] of Object.entries(pictures)) {
      const expected = replayedTo(recording, p.key, name);
      for (const who of ['ann', 'bob']) {
        const got = p[who];
        const same = got.width === expected.width && got.height === expected.height &&
            got.rgb.equals(expected.rgb);
        if (!same) keepWork = true;
        assert.ok(same, `${who}'s picture at ${name} is the server's (kept in ${work})`);
      }
    }
  });

  await t.test('the server killed: the devices say so, and the top ten is whole', async () => {
    // F6 ends the game: the standings, and the winner into CHAMP.DAT.
    await play(await acting(), '<F6>');
    await at('GameEnd', 1);
    await play(ann, '<Enter>');
    await waitFor('the question to play again',
        async () => (await ann.text()).includes('Play again'), 10000);
    server.kill('SIGKILL');
    for (const d of both)
      await waitFor(`${d.name} to say the connection is lost`,
          async () => (await d.message()).includes('Connection lost'), 10000);
    const champions = readFileSync(join(data, 'CHAMP.DAT'));
    assert.equal(champions.length, 11 * 26, 'the top ten and the latest winner, whole');
  });
});
