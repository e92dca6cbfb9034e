// Headless Chromium driven through the DevTools protocol on a pipe (no port, no
// WebSocket), and a static server for a folder on 127.0.0.1: what the page tests and the
// bench share.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json' };

// Serves `folder` on 127.0.0.1 at `port` (0: any free one); resolves to the server.
function serve(folder, port) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(folder)) return response.writeHead(403).end();
    fs.readFile(file, (error, bytes) => {
      if (error) return response.writeHead(404).end();
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store' });
      response.end(bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// A port of 18000-18999 that is free, tried from a random start.
async function serveInRange(folder) {
  const first = 18000 + Math.floor(Math.random() * 1000);
  for (let i = 0; i < 1000; i += 1) {
    try {
      return await serve(folder, 18000 + ((first - 18000 + i) % 1000));
    } catch (error) {
      if (error.code !== 'EADDRINUSE') throw error;
    }
  }
  throw new Error('no free port in 18000-18999');
}

class Browser {
  // Starts Chromium in a fresh profile. Everything the browser could fetch on its own
  // (updates, sync, field trials) is off.
  static async launch(executable) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'viereck-chromium-'));
    const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank'];
    if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
    const child = spawn(executable, flags, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    child.stderr.on('data', (data) => { browser.log += data; });
    const { targetInfos } = await browser.send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    browser.session = sessionId;
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.log = '';
    this.next = 1;
    this.calls = new Map();
    this.listeners = [];
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (data) => {
      buffer = Buffer.concat([buffer, data]);
      for (let end = buffer.indexOf(0); end >= 0; end = buffer.indexOf(0)) {
        const message = JSON.parse(buffer.subarray(0, end).toString());
        buffer = buffer.subarray(end + 1);
        if (message.id && this.calls.has(message.id)) {
          const { resolve, reject, method } = this.calls.get(message.id);
          this.calls.delete(message.id);
          if (message.error) reject(new Error(`${method}: ${message.error.message}`));
          else resolve(message.result);
        } else if (message.method) {
          for (const listener of this.listeners) listener(message.method, message.params);
        }
      }
    });
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    this.exited.then(() => {
      for (const { reject } of this.calls.values()) reject(new Error(`chromium ended:\n${this.log}`));
    });
  }

  // One command; to the page's session unless `browserLevel`. A page whose script never
  // lets go answers nothing: after 30 s the command fails.
  send(method, params = {}, browserLevel = false) {
    const id = this.next++;
    const message = { id, method, params };
    if (this.session && !browserLevel && !method.startsWith('Target.')) message.sessionId = this.session;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.calls.delete(id);
        reject(new Error(`${method}: no answer in 30 s (the page holds the browser?)`));
      }, 30000);
      const settle = (f) => (value) => {
        clearTimeout(timer);
        f(value);
      };
      this.calls.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(listener) {
    this.listeners.push(listener);
  }

  // The value of a page expression (awaited when it is a promise).
  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      throw new Error(`${expression}: ${details.exception ? details.exception.description : details.text}`);
    }
    return result.result.value;
  }

  // Waits until the page expression is true, `ms` at most. While a navigation replaces
  // the document the expression may fail; that counts as not yet.
  async until(expression, what, ms = 20000) {
    const end = Date.now() + ms;
    let failure = '';
    for (;;) {
      try {
        if (await this.evaluate(expression)) return;
      } catch (error) {
        failure = ` (last: ${error.message})`;
      }
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}${failure}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // Loads `url` and returns once the new document stands: the old one is marked, so
  // that nothing after this reads the old one's state for the new one's.
  async navigate(url) {
    await this.evaluate('window.viereckVorher = true');
    await this.send('Page.navigate', { url });
    await this.until('document.documentElement !== null && window.viereckVorher === undefined', `the page ${url}`);
  }

  // Asks the browser to end, and ends it after 5 s; the profile goes once its helper
  // processes have let go of it.
  async close() {
    this.send('Browser.close', {}, true).catch(() => {});
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

// PNG to RGBA rows: 8-bit greyscale, RGB, RGBA and palette images (bit depths 1-8).
function decodePng(bytes) {
  let offset = 8;
  let width, height, depth, type, palette, data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const kind = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const stride = Math.ceil((width * channels * depth) / 8);
  const step = Math.max(1, (channels * depth) / 8);
  const rgba = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i += 1) {
      const a = i >= step ? line[i - step] : 0;
      const b = previous[i];
      const c = i >= step ? previous[i - step] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; x += 1) {
      const o = (y * width + x) * 4;
      if (type === 3) {
        const bit = x * depth;
        const index = (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        rgba[o] = palette[index * 3];
        rgba[o + 1] = palette[index * 3 + 1];
        rgba[o + 2] = palette[index * 3 + 2];
        rgba[o + 3] = 255;
      } else if (type === 0) {
        rgba.fill(line[x], o, o + 3);
        rgba[o + 3] = 255;
      } else {
        for (let k = 0; k < 3; k += 1) rgba[o + k] = line[x * channels + k];
        rgba[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
      }
    }
    previous = line;
  }
  return { width, height, rgba };
}

module.exports = { Browser, serveInRange, decodePng };
