// A small WebDriver client for Debian's chromium-driver: enough to drive
// headless Chromium through the page's tests. Uses node's own fetch.
import {spawn} from 'node:child_process';
import net from 'node:net';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export async function waitFor(what, test, timeoutMs = 10000, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

// Chromium as root on a machine without a network or a display.
const kChromiumArgs = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--window-size=1024,800',
];

// The WebDriver key of a named key.
export const Keys = {
  Enter: '\uE007', Esc: '\uE00C', Backspace: '\uE003', Tab: '\uE004', Space: ' ',
  Up: '\uE013', Down: '\uE015', Left: '\uE012', Right: '\uE014',
  PgUp: '\uE00E', PgDn: '\uE00F', Home: '\uE011', End: '\uE010', Shift: '\uE008',
  Control: '\uE009', F11: '\uE03B', F12: '\uE03C',
  F1: '\uE031', F2: '\uE032', F3: '\uE033', F4: '\uE034', F5: '\uE035',
  F6: '\uE036', F7: '\uE037', F8: '\uE038', F9: '\uE039', F10: '\uE03A',
};

export class Driver {
  static async start() {
    const port = await freePort();
    const driver = new Driver();
    driver.process = spawn('chromedriver', [`--port=${port}`], {stdio: 'ignore'});
    driver.base = `http://127.0.0.1:${port}`;
    await waitFor('chromedriver', async () => {
      try {
        return (await fetch(`${driver.base}/status`)).ok;
      } catch {
        return false;
      }
    });
    return driver;
  }

  async call(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: {'Content-Type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  // A browser with a profile of its own; the same profile folder again is
  // the same browser restarted. Downloads go to `downloads`; `phone` emulates
  // a touch screen of that many CSS pixels {width, height, pixelRatio};
  // `host` names this machine (the loopback) for the browser.
  async openBrowser(profile, {downloads, phone, host} = {}) {
    const options = {binary: '/usr/bin/chromium',
                     args: [...kChromiumArgs, `--user-data-dir=${profile}`]};
    if (host) options.args.push(`--host-resolver-rules=MAP ${host} 127.0.0.1`);
    if (phone) options.mobileEmulation = {deviceMetrics: {...phone, touch: true, mobile: true}};
    if (downloads) {
      options.prefs = {'download.default_directory': downloads,
                       'download.prompt_for_download': false};
    }
    const value = await this.call('POST', '/session', {
      capabilities: {alwaysMatch: {'goog:chromeOptions': options}},
    });
    return new Browser(this, value.sessionId);
  }

  stop() {
    this.process.kill();
  }
}

export class Browser {
  constructor(driver, id) {
    this.driver = driver;
    this.path = `/session/${id}`;
  }
  call(method, path, body) {
    return this.driver.call(method, `${this.path}${path}`, body);
  }
  go(url) {
    return this.call('POST', '/url', {url});
  }
  refresh() {
    return this.call('POST', '/refresh', {});
  }
  // Runs `script` (a function body) in the page; `args` are its arguments.
  run(script, ...args) {
    return this.call('POST', '/execute/sync', {script, args});
  }
  async element(css) {
    const found = await this.call('POST', '/element', {using: 'css selector', value: css});
    return Object.values(found)[0];
  }
  async sendFile(css, file) {
    const element = await this.element(css);
    return this.call('POST', `/element/${element}/value`, {text: file});
  }
  async click(css) {
    const element = await this.element(css);
    return this.call('POST', `/element/${element}/click`, {});
  }
  // Presses and releases one key, with Shift held when `shift` (or the
  // modifier key given instead); `holdMs`: as long held.
  pressKey(key, shift = false, holdMs = 0) {
    const modifier = shift === true ? Keys.Shift : shift;
    const actions = [];
    if (modifier) actions.push({type: 'keyDown', value: modifier});
    actions.push({type: 'keyDown', value: key});
    if (holdMs > 0) actions.push({type: 'pause', duration: holdMs});
    actions.push({type: 'keyUp', value: key});
    if (modifier) actions.push({type: 'keyUp', value: modifier});
    return this.call('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
  }
  // Taps an element's centre with a finger.
  async tap(css) {
    const element = await this.element(css);
    return this.call('POST', '/actions', {actions: [{
      type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'},
      actions: [{type: 'pointerMove', duration: 0, x: 0, y: 0,
                 origin: {'element-6066-11e4-a52e-4f735466cecf': element}},
                {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}],
    }]});
  }
  // A command of the Chrome DevTools Protocol.
  cdp(cmd, params = {}) {
    return this.call('POST', '/goog/cdp/execute', {cmd, params});
  }
  // The page as the screen shows it: a PNG of the CSS pixels `clip`
  // {x, y, width, height}.
  async screenshot(clip) {
    const shot = await this.cdp('Page.captureScreenshot', {clip: {...clip, scale: 1}});
    return Buffer.from(shot.data, 'base64');
  }
  // Another tab of the same browser, and back.
  async newTab() {
    const {handle} = await this.call('POST', '/window/new', {type: 'tab'});
    const previous = await this.call('GET', '/window');
    await this.call('POST', '/window', {handle});
    return previous;
  }
  // The tab that commands go to, and a change of it.
  tab() {
    return this.call('GET', '/window');
  }
  toTab(handle) {
    return this.call('POST', '/window', {handle});
  }
  async closeTab(back) {
    await this.call('DELETE', '/window');
    await this.call('POST', '/window', {handle: back});
  }
  close() {
    return this.call('DELETE', '', undefined);
  }
}
