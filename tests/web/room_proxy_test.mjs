// The rooms behind HAProxy, with the configuration README shows
// (dist/haproxy/spinword-rooms.cfg): HAProxy ends TLS with a certificate made
// here by openssl and balances two SPINWORD servers by the room's code.
// Every device of a room must reach the server that holds it, over wss, and
// the rooms must spread over both servers; the page comes over https.
//
//   node --test tests/web/room_proxy_test.mjs
// Environment: SPINWORD_BINARY (a native spinword), SPINWORD_STARTER.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import crypto from 'node:crypto';
import {copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
  writeFileSync} from 'node:fs';
import https from 'node:https';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import tls from 'node:tls';
import {fileURLToPath} from 'node:url';

import {freePort, waitFor} from './webdriver.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const binary = resolve(process.env.SPINWORD_BINARY || join(root, 'build/spinword'));
const starter = resolve(process.env.SPINWORD_STARTER || join(root, 'build/starter/SPINWORD.DAT'));
const work = mkdtempSync(join(tmpdir(), 'spinword-proxy-test-'));
const processes = [];
let proxyPort, ca;

function start(command, args, env = {}) {
  const child = spawn(command, args, {stdio: ['ignore', 'ignore', 'inherit'],
                                      env: {...process.env, ...env}});
  processes.push(child);
  return child;
}

before(async () => {
  // A certificate for 127.0.0.1, and HAProxy's PEM of it with its key.
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', join(work, 'key.pem'), '-out', join(work, 'cert.pem')], {stdio: 'ignore'});
  ca = readFileSync(join(work, 'cert.pem'));
  writeFileSync(join(work, 'haproxy.pem'),
                Buffer.concat([ca, readFileSync(join(work, 'key.pem'))]));
  mkdirSync(join(work, 'site'));
  writeFileSync(join(work, 'site/index.html'), '<!DOCTYPE html><p>SPINWORD</p>\n');
  const servers = [];
  for (const name of ['one', 'two']) {
    const dir = join(work, name);
    mkdirSync(join(dir, 'records'), {recursive: true});
    copyFileSync(starter, join(dir, 'SPINWORD.DAT'));
    const port = await freePort();
    start(binary, ['--serve', '--bind', '127.0.0.1', '--port', String(port), '--dir', dir,
      '--site', join(work, 'site'), '--record-rooms', join(dir, 'records'),
      '--max-per-address', '4000', '--max-rooms-per-address', '1000']);
    servers.push(`127.0.0.1:${port}`);
  }
  proxyPort = await freePort();
  start('haproxy', ['-db', '-f', join(root, 'dist/haproxy/spinword-rooms.cfg')], {
    SPINWORD_BIND: `127.0.0.1:${proxyPort}`, SPINWORD_CERT: join(work, 'haproxy.pem'),
    SPINWORD_SERVER_1: servers[0], SPINWORD_SERVER_2: servers[1],
  });
  await waitFor('the proxy and its servers', async () => {
    try {
      return (await get('/')).status === 200;
    } catch {
      return false;
    }
  }, 15000, 200);
});

after(() => {
  for (const p of processes) p.kill('SIGKILL');
  rmSync(work, {recursive: true, force: true});
});

function get(path) {
  return new Promise((done, fail) => {
    https.get({host: '127.0.0.1', port: proxyPort, path, ca}, (response) => {
      let body = '';
      response.on('data', (d) => { body += d; });
      response.on('end', () => done({status: response.statusCode, body}));
    }).on('error', fail);
  });
}

// A WebSocket over TLS through the proxy, as small as a test needs: text
// messages out (masked), binary messages in.
function wss(path) {
  return new Promise((done, fail) => {
    const socket = tls.connect({host: '127.0.0.1', port: proxyPort, ca});
    const messages = [];
    let buffer = Buffer.alloc(0);
    let upgraded = false;
    socket.on('secureConnect', () => {
      socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${proxyPort}\r\n` +
                   'Upgrade: websocket\r\nConnection: Upgrade\r\n' +
                   `Sec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n` +
                   `Sec-WebSocket-Version: 13\r\nOrigin: https://127.0.0.1:${proxyPort}\r\n\r\n`);
    });
    socket.on('data', (data) => {
      buffer = Buffer.concat([buffer, data]);
      if (!upgraded) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString();
        if (!head.startsWith('HTTP/1.1 101')) fail(new Error(head.split('\r\n')[0]));
        upgraded = true;
        buffer = buffer.subarray(end + 4);
        done(device);
      }
      for (;;) {
        if (buffer.length < 2) return;
        let length = buffer[1] & 0x7F, at = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          at = 4;
        } else if (length === 127) {
          if (buffer.length < 10) return;
          length = Number(buffer.readBigUInt64BE(2));
          at = 10;
        }
        if (buffer.length < at + length) return;
        if ((buffer[0] & 0x0F) === 2) messages.push(buffer.subarray(at, at + length));
        buffer = buffer.subarray(at + length);
      }
    });
    socket.on('error', fail);
    const device = {
      messages,
      send(text) {
        const payload = Buffer.from(text);
        const mask = crypto.randomBytes(4);
        const masked = Buffer.from(payload.map((b, i) => b ^ mask[i % 4]));
        socket.write(Buffer.concat([Buffer.from([0x81, 0x80 | payload.length]), mask, masked]));
      },
      // The seat of its welcome, or the reason it was closed.
      async seat() {
        return waitFor('a welcome', () => {
          const m = messages.find((x) => x[0] === 0x57 || x[0] === 0x58);
          if (!m) return null;
          return m[0] === 0x57 ? {seat: m[1]} : {closing: m.subarray(1).toString()};
        }, 10000);
      },
      close() {
        socket.destroy();
      },
    };
  });
}

test('the page over https, and each room\'s devices on one server over wss', async () => {
  const page = await get('/?room=abcdefghijklmnop');
  assert.equal(page.status, 200);
  assert.match(page.body, /SPINWORD/);
  const rooms = 10;
  const devices = [];
  for (let i = 0; i < rooms; ++i) {
    const code = Array.from(crypto.randomBytes(16), (b) => 'abcdefghijklmnopqrstuvwxyz234567'[b % 32])
        .join('');
    const path = `/ws?room=${code}`;
    const first = await wss(path);
    first.send('open');
    assert.deepEqual(await first.seat(), {seat: 1});
    for (const seat of [2, 3]) {
      const other = await wss(path);
      other.send('join');
      assert.deepEqual(await other.seat(), {seat}, `room ${i + 1}'s seat ${seat}`);
      devices.push(other);
    }
    devices.push(first);
  }
  // Each room was made on one server; both servers have some.
  const held = ['one', 'two'].map((name) => readdirSync(join(work, name, 'records')).length);
  assert.equal(held[0] + held[1], rooms);
  assert.ok(held[0] > 0 && held[1] > 0, `the rooms are spread: ${held}`);
  for (const d of devices) d.close();
});
