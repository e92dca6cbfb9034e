// The page in headless Chromium, served from 127.0.0.1: the exact picture in a
// screenshot and in the PNG it saves, the report in the page's text after a key, Enter
// ending the run, the same with taps on a touch screen, the plot offered as viereck.plt,
// a runtime error and Ctrl-C in the console pane; the picture's size on a phone and at
// 125 % and 150 %, the keys after a click, Tab, F5 and AltGr, text from insertText, an
// input method and paste, the plot stream in the pane, Esc then a new run at once, the
// texts for screen readers, a wasm that cannot start, viereck.html from disk, a reload
// with the server gone; the teacher's own corners from the address and from the form;
// and not one script error, nor a request elsewhere, on the way.
//
//   node page_test.js PAGE_FOLDER GOLDEN_FOLDER PICTURE.png [SCREENSHOT_FOLDER]
//
// PICTURE.png is the png: driver's picture of a native run, VIERECK_CORNERS_REPORT (in
// the environment) a native run's report for the corners 0,0,40.5,1.2,35,30.25,-3,20.
// With SCREENSHOT_FOLDER the
// page is also saved as web-page.png (1280 by 900) and web-phone.png (390 by 844, after
// the tap), as in docs/.
'use strict';
const fs = require('fs');
const path = require('path');
const { Browser, serveInRange, decodePng } = require('./chromium');

const [folder, golden, picturePath, shots] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || 'chromium';
const report = fs.readFileSync(path.join(golden, 'report.txt'), 'latin1').split('\r\n').slice(0, 24);
const plot = fs.readFileSync(path.join(golden, 'run.hpgl'));
const picture = decodePng(fs.readFileSync(picturePath));

let failures = 0;
const fail = (what) => {
  failures += 1;
  console.log(`FAIL: ${what}`);
};
const state = (browser) => browser.evaluate('document.documentElement.dataset.lauf');
const awaitState = (browser, wanted) =>
  browser.until(`document.documentElement.dataset.lauf === ${JSON.stringify(wanted)}`, `state ${wanted}`);
const paneText = (browser) => browser.evaluate("document.getElementById('konsole').textContent");

async function key(browser, keyName, text, modifiers = 0) {
  const codes = { Enter: 13, x: 88, c: 67, Tab: 9, Escape: 27, F5: 116 };
  const common = { key: keyName, code: keyName.length > 1 ? keyName : undefined,
    windowsVirtualKeyCode: codes[keyName] || 0, modifiers };
  await browser.send('Input.dispatchKeyEvent', { type: 'keyDown', text, ...common });
  await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
}

async function tap(browser, selector) {
  const box = await browser.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
    .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  const point = { x: box[0], y: box[1] };
  await browser.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await browser.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A mouse click in the middle of the element, as a hand with a mouse makes it.
async function click(browser, selector) {
  const box = await browser.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
    .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  const at = { x: box[0], y: box[1], button: 'left', clickCount: 1 };
  await browser.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
  await browser.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
}

// The picture, scaled by a whole factor, found pixel for pixel where the canvas is.
async function checkPicture(browser, name) {
  const box = await browser.evaluate(`(() => { const r = document.getElementById('bildschirm')
    .getBoundingClientRect(); return [r.x, r.y, r.width, window.devicePixelRatio]; })()`);
  const scale = (box[2] * box[3]) / picture.width;
  if (!Number.isInteger(scale) || scale < 1) return fail(`${name}: the picture is scaled by ${scale}`);
  const { data } = await browser.send('Page.captureScreenshot', { format: 'png' });
  const shot = decodePng(Buffer.from(data, 'base64'));
  const left = Math.round(box[0] * box[3]), top = Math.round(box[1] * box[3]);
  let wrong = 0, first = '';
  for (let y = 0; y < picture.height * scale && wrong < 1000; y += 1) {
    for (let x = 0; x < picture.width * scale; x += 1) {
      const want = ((Math.floor(y / scale) * picture.width) + Math.floor(x / scale)) * 4;
      const got = ((top + y) * shot.width + left + x) * 4;
      if (picture.rgba.readUInt32BE(want) !== shot.rgba.readUInt32BE(got)) {
        if (wrong === 0) first = ` first at (${x}, ${y}): ${shot.rgba.readUInt32BE(got).toString(16)}`;
        wrong += 1;
      }
    }
  }
  if (wrong > 0) fail(`${name}: the screenshot differs from the picture in ${wrong}${wrong >= 1000 ? '+' : ''} pixels,${first}`);
  return shot;
}

async function checkReport(browser, name, want = report) {
  const lines = (await paneText(browser)).split('\n');
  const got = lines.slice(0, 24);
  for (let i = 0; i < 24; i += 1) {
    if (got[i] !== want[i]) return fail(`${name}: report line ${i + 1} is ${JSON.stringify(got[i])}, want ${JSON.stringify(want[i])}`);
  }
}

async function open(browser, url, width, height, touch, ratio = 1) {
  await browser.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: touch });
  await browser.send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: 1 });
  await browser.navigate(url);
}

// The rest of a run from its line (a name typed, or the report's): the line ended, the
// picture ended by a key, the report ended by Enter.
async function toTheEnd(browser, typed) {
  for (const c of typed) await key(browser, c, c);
  await key(browser, 'Enter', '\r');
  await awaitState(browser, 'bild');
  await key(browser, 'x', 'x');
  await awaitState(browser, 'bericht');
  await key(browser, 'Enter', '\r');
  await awaitState(browser, 'ende');
}

// Once the program is ready the page keeps its files for a visit without the network.
const kept = (browser) => browser.until(`navigator.serviceWorker.controller !== null && caches.open('viereck')
  .then((c) => c.keys()).then((k) => k.length >= 10)`, 'the files kept for offline use');

// One test's steps; any step's fault is reported with the test's name, the rest goes on.
async function step(name, body) {
  try {
    await body();
  } catch (error) {
    fail(`${name}: ${error.message}`);
  }
}

// Waits until `test()` holds, 20 s at most.
async function until(test, what) {
  for (const end = Date.now() + 20000; !test();) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function main() {
  const downloads = fs.mkdtempSync(path.join(require('os').tmpdir(), 'viereck-downloads-'));
  const server = await serveInRange(path.resolve(folder));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await Browser.launch(chromium);
  const scriptErrors = [];
  browser.on((method, params) => {
    if (method === 'Runtime.exceptionThrown') scriptErrors.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
    if (method === 'Runtime.consoleAPICalled' && params.type === 'error') scriptErrors.push(params.args.map((a) => a.value ?? a.description).join(' '));
    if (method === 'Log.entryAdded' && params.entry.level === 'error') scriptErrors.push(`${params.entry.source}: ${params.entry.text} ${params.entry.url || ''}`);
    // Nothing is asked of another site: only the page's own server, the file, and the
    // page's own data and blob URLs.
    if (method === 'Network.requestWillBeSent' && !/^(http:\/\/127\.0\.0\.1:\d+\/|file:|data:|blob:)/.test(params.request.url)) {
      foreign.push(params.request.url);
    }
  });
  const foreign = [];
  await browser.send('Network.enable');
  await browser.send('Page.enable');
  await browser.send('Runtime.enable');
  await browser.send('Log.enable');
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads }, true);
  try {
    await step('keyboard', async () => {
      await open(browser, url, 1280, 900, false);
      await awaitState(browser, 'bild');
      const shot = await checkPicture(browser, 'keyboard');
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      await checkReport(browser, 'keyboard');
      if (shots && shot) {
        const { data } = await browser.send('Page.captureScreenshot', { format: 'png' });
        fs.writeFileSync(path.join(shots, 'web-page.png'), Buffer.from(data, 'base64'));
      }
      // The picture saved as PNG: the canvas's own pixels, still there after the picture.
      await browser.evaluate("document.getElementById('bild').click()");
      const saved = path.join(downloads, 'viereck.png');
      await until(() => fs.existsSync(saved), 'the download of viereck.png');
      const png = decodePng(fs.readFileSync(saved));
      if (png.width !== picture.width || png.height !== picture.height || !png.rgba.equals(picture.rgba)) {
        fail('keyboard: viereck.png is not the picture');
      }
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'ende');
      const status = await browser.evaluate("document.getElementById('status').textContent");
      if (status !== 'Das Programm ist beendet.') fail(`keyboard: the status says ${JSON.stringify(status)}`);
      if (await browser.evaluate("document.getElementById('neu').hidden")) fail('keyboard: no button to run again');
    });
    await step('touch', async () => {
      await open(browser, url, 390, 844, true);
      await awaitState(browser, 'bild');
      await tap(browser, '#bildschirm');
      await awaitState(browser, 'bericht');
      await checkReport(browser, 'touch');
      if (shots) {
        const { data } = await browser.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: false });
        fs.writeFileSync(path.join(shots, 'web-phone.png'), Buffer.from(data, 'base64'));
      }
      await tap(browser, '#enter');
      await awaitState(browser, 'ende');
      // The plotting build by touch: the on-screen keyboard types the file's name.
      await tap(browser, '#plotter');
      await awaitState(browser, 'bericht');
      await tap(browser, '#konsole');
      await browser.send('Input.insertText', { text: 'viereck.plt' });
      await tap(browser, '#enter');
      await awaitState(browser, 'bild');
      await tap(browser, '#bildschirm');
      await awaitState(browser, 'bericht');
      await tap(browser, '#enter');
      await awaitState(browser, 'ende');
      const offered = await browser.evaluate("!!document.querySelector('#plot a[download=\"viereck.plt\"]')");
      if (!offered) fail(`touch: no viereck.plt offered; the pane reads ${JSON.stringify(await paneText(browser))}`);
      await tap(browser, '#plotter');
      await awaitState(browser, 'bild');
    });
    await step('plotter', async () => {
      await open(browser, url, 1280, 900, false);
      await awaitState(browser, 'bild');
      if (await browser.evaluate("document.getElementById('plotter').checked")) fail('plotter: the switch is on after a reload');
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bericht');
      const prompt = (await paneText(browser)).split('\n');
      if (prompt[3] !== ' z.B.: A:\\logar1.dat:   ') fail(`plotter: the prompt reads ${JSON.stringify(prompt)}`);
      for (const c of 'viereck.plt') await key(browser, c, c);
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'bild');
      await checkPicture(browser, 'plotter');
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'ende');
      const bytes = Buffer.from(await browser.evaluate(`(async () => {
        const link = document.querySelector('#plot a[download="viereck.plt"]');
        const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        return Array.from(bytes); })()`));
      if (!bytes.equals(plot)) fail(`plotter: viereck.plt (${bytes.length} bytes) differs from the golden plot`);
      const line = await browser.evaluate("document.getElementById('plot').textContent");
      if (!line.includes('viereck-plot viereck.plt viereck.pdf')) fail(`plotter: the plot line reads ${JSON.stringify(line)}`);
    });
    await step('runtime error', async () => {
      // The plot switch is still on: a file in a folder that does not exist.
      await browser.evaluate("document.getElementById('neu').click()");
      await awaitState(browser, 'bericht');
      for (const c of 'fehlt/viereck.plt') await key(browser, c, c);
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'halt');
      const lines = (await paneText(browser)).split('\n');
      if (!lines.some((l) => /^Runtime error 003 at .+\.$/.test(l))) fail(`runtime error: the pane reads ${JSON.stringify(lines)}`);
      const status = await browser.evaluate("document.getElementById('status').textContent");
      if (!status.includes('stehen geblieben')) fail(`runtime error: the status says ${JSON.stringify(status)}`);
      // The hint about an empty name is for an empty name only.
      const hint = await browser.evaluate("document.getElementById('plot').textContent");
      if (hint.includes('leerer Name')) fail(`runtime error: the plot line reads ${JSON.stringify(hint)}`);
    });
    await step('Ctrl-C', async () => {
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bild');
      await key(browser, 'c', '', 2);
      await awaitState(browser, 'halt');
      const lines = (await paneText(browser)).split('\n');
      if (lines[0] !== '^C') fail(`Ctrl-C: the pane reads ${JSON.stringify(lines)}`);
    });
    await step('room', async () => {
      // The picture fills its room: the width of a phone, 640 by 480 CSS pixels or more
      // where they fit, also at 125 % and 150 % (zoom, or a Chromebook's screen).
      for (const [width, height, ratio, touch] of [[390, 844, 3, true], [1536, 864, 1.25, false], [1280, 720, 1.5, false]]) {
        const name = `room ${width}x${height}@${ratio}`;
        await open(browser, url, width, height, touch, ratio);
        await awaitState(browser, 'bild');
        const [w, h, paneBelow, paneText] = await browser.evaluate(`(() => {
          const r = document.getElementById('bildschirm').getBoundingClientRect();
          const pane = document.getElementById('konsolenfeld');
          const below = pane.getClientRects().length > 0 && pane.getBoundingClientRect().top >= r.bottom;
          return [r.width, r.height, below, pane.textContent.trim()]; })()`);
        if (touch ? w < 0.9 * width : w < 640 || h < 480) fail(`${name}: the picture is ${w}x${h} CSS px`);
        if (w > width || Math.abs(w / h - 4 / 3) > 0.01) fail(`${name}: the picture is ${w}x${h} CSS px`);
        if (paneBelow && paneText === '') fail(`${name}: an empty pane under the picture`);
      }
      // Where a whole scale of device pixels fills the room, it is the exact picture.
      await open(browser, url, 1280, 900, false, 2);
      await awaitState(browser, 'bild');
      await checkPicture(browser, 'room 1280x900@2');
    });
    await step('keys', async () => {
      await open(browser, url, 1280, 900, false);
      await awaitState(browser, 'bild');
      // F5 is the browser's (to reload), not a key that ends the picture.
      await browser.evaluate(`window.viereckF5 = new Promise((resolve) => document.addEventListener('keydown',
        (event) => setTimeout(() => resolve(!event.defaultPrevented)), { once: true })); true`);
      await key(browser, 'F5', '');
      if (!(await browser.evaluate('window.viereckF5'))) fail('keys: F5 is taken from the browser');
      if ((await state(browser)) !== 'bild') fail('keys: F5 ended the picture');
      // A click on a button leaves the keys to the program: Enter ends the picture.
      await click(browser, '#bild');
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'bericht');
      // Tab moves the focus, to a control that shows it at 3:1 or more.
      await key(browser, 'Tab', '');
      const [focused, outline, style] = await browser.evaluate(`(() => { const e = document.activeElement;
        const c = getComputedStyle(e); return [e.id, c.outlineColor, c.outlineStyle]; })()`);
      if (!['enter', 'bild', 'plotter'].includes(focused)) fail(`keys: after Tab the focus is on ${JSON.stringify(focused)}`);
      const luminance = (css) => {
        const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
          const c = v / 255;
          return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const contrast = (luminance(outline) + 0.05) / (luminance('rgb(34, 34, 34)') + 0.05);
      if (style === 'none' || contrast < 3) fail(`keys: the focus shows as ${style} ${outline} (${contrast.toFixed(2)}:1)`);
      await click(browser, '#enter');
      await awaitState(browser, 'ende');
      // A click on "Plotter": the keys typed next reach its prompt.
      await click(browser, '#plotter');
      await awaitState(browser, 'bericht');
      // AltGr's characters (Ctrl+Alt on Windows) are text too.
      for (const c of 'vier') await key(browser, c, c);
      await key(browser, '@', '@', 3);
      await toTheEnd(browser, 'eck.plt');
      if (!(await browser.evaluate("!!document.querySelector('#plot a[download=\"vier@eck.plt\"]')"))) {
        fail(`keys: no vier@eck.plt offered; the pane reads ${JSON.stringify(await paneText(browser))}`);
      }
    });
    await step('text', async () => {
      // Text that comes as input events (an on-screen keyboard, an input method), not as
      // keys: the name with its umlaut, as the native program takes it.
      const ways = [['insertText', async () => browser.send('Input.insertText', { text: 'Übung.plt' })],
        ['an input method', async () => {
          await browser.send('Input.imeSetComposition', { text: 'Üb', selectionStart: 2, selectionEnd: 2 });
          await browser.send('Input.imeSetComposition', { text: 'Übung', selectionStart: 5, selectionEnd: 5 });
          await browser.send('Input.insertText', { text: 'Übung.plt' });
        }],
        ['paste', async () => browser.evaluate(`(() => { const data = new DataTransfer();
          data.setData('text/plain', 'Übung.plt');
          document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
          return true; })()`)]];
      await open(browser, url, 1280, 900, false);
      await awaitState(browser, 'bild');
      await browser.evaluate("document.getElementById('plotter').click()");
      for (const [way, typeName] of ways) {
        await awaitState(browser, 'bericht');
        await click(browser, '#konsole');
        await typeName();
        await toTheEnd(browser, '');
        if (!(await browser.evaluate("!!document.querySelector('#plot a[download=\"Übung.plt\"]')"))) {
          fail(`text, ${way}: no Übung.plt offered; the pane reads ${JSON.stringify(await paneText(browser))}`);
        }
        await browser.evaluate("document.getElementById('neu').click()");
      }
    });
    await step('plot in the pane', async () => {
      // An empty name sends the stream to the console: its escape sequences take no text.
      await awaitState(browser, 'bericht');
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'bild');
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      const text = await paneText(browser);
      if (text.includes('\x1b') || text.includes('%0B')) fail(`plot in the pane: escape sequences shown: ${JSON.stringify(text)}`);
      const lines = text.split('\n');
      const first = lines.indexOf('Punkte:');
      if (first < 0 || lines.slice(first, first + 24).join('\n') !== report.join('\n')) {
        fail(`plot in the pane: the report reads ${JSON.stringify(lines)}`);
      }
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'ende');
      const line = await browser.evaluate("document.getElementById('plot').textContent");
      if (!line.includes('ein leerer Name')) fail(`plot in the pane: the plot line reads ${JSON.stringify(line)}`);
    });
    await step('race', async () => {
      // Esc in the report's line (its 50 ms to tell it from a sequence), then at once a
      // new run: the new one goes to its end.
      await open(browser, url, 1280, 900, false);
      await awaitState(browser, 'bild');
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bericht');
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bild');
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      await key(browser, 'Escape', '\x1b');
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bericht');
      await new Promise((resolve) => setTimeout(resolve, 100));
      await toTheEnd(browser, 'viereck.plt');
    });
    await step('accessibility', async () => {
      // The picture's texts for screen readers, the controls' size, no blinking cursor
      // for those who asked for less motion, nothing stored.
      await browser.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
      await open(browser, url, 1280, 900, false);
      await awaitState(browser, 'bild');
      const described = await browser.evaluate("document.getElementById('bildtext').textContent");
      const caption = fs.readFileSync(path.join(golden, 'run.trace'), 'latin1').split('\n')
        .filter((l) => l.startsWith('OutTextXY')).map((l) => JSON.parse(l.replace(/^OutTextXY -?\d+ -?\d+ /, '')));
      for (const text of caption) {
        if (!described.includes(text.trim())) fail(`accessibility: the picture's text lacks ${JSON.stringify(text)}: ${JSON.stringify(described)}`);
      }
      const small = await browser.evaluate(`[...document.querySelectorAll('button, input[type=checkbox]')]
        .filter((e) => e.offsetParent !== null).map((e) => [e.id, e.getBoundingClientRect()])
        .filter(([, r]) => r.width < 24 || r.height < 24).map(([id, r]) => id + ' ' + r.width + 'x' + r.height)`);
      if (small.length > 0) fail(`accessibility: controls below 24x24 CSS px: ${small.join(', ')}`);
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      const blink = await browser.evaluate("getComputedStyle(document.querySelector('#konsole .cursor'), '::after').animationName");
      if (blink !== 'none') fail(`accessibility: the cursor blinks (${blink}) under prefers-reduced-motion`);
      const stored = await browser.evaluate(`(async () => [localStorage.length, sessionStorage.length, document.cookie,
        (await indexedDB.databases()).length])()`);
      if (stored.join() !== '0,0,,0') fail(`accessibility: the page stored ${JSON.stringify(stored)}`);
      await browser.send('Emulation.setEmulatedMedia', { features: [] });
    });
    await step('broken wasm', async () => {
      // A program that cannot start says so and offers another try, which runs once the
      // file is whole again.
      const broken = fs.mkdtempSync(path.join(require('os').tmpdir(), 'viereck-broken-'));
      fs.cpSync(path.resolve(folder), broken, { recursive: true });
      const linkError = Buffer.from('0061736d01000000010401600000020c0103656e76046e6f70650000', 'hex');
      const other = await serveInRange(broken);
      try {
        for (const [why, bytes] of [['a wasm that does not start', linkError], ['no wasm at all', Buffer.from('kaputt')]]) {
          fs.writeFileSync(path.join(broken, 'viereck.wasm'), bytes);
          await open(browser, `http://127.0.0.1:${other.address().port}/`, 1280, 900, false);
          await awaitState(browser, 'halt');
          const [status, again] = await browser.evaluate(`[document.getElementById('status').textContent,
            document.getElementById('neu').hidden ? '' : document.getElementById('neu').textContent]`);
          if (!/konnte nicht/.test(status) || again !== 'Noch einmal starten') fail(`broken wasm, ${why}: the status says ${JSON.stringify(status)}, the button ${JSON.stringify(again)}`);
        }
        fs.copyFileSync(path.join(path.resolve(folder), 'viereck.wasm'), path.join(broken, 'viereck.wasm'));
        await browser.evaluate("document.getElementById('neu').click()");
        await awaitState(browser, 'bild');
        await kept(browser); // before its server goes
      } finally {
        other.close();
        fs.rmSync(broken, { recursive: true, force: true });
      }
    });
    await step('single file', async () => {
      // viereck.html opened from disk: no server, the same picture and report.
      await open(browser, `file://${path.resolve(folder, 'viereck.html')}`, 1280, 900, false);
      await awaitState(browser, 'bild');
      await checkPicture(browser, 'single file');
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      await checkReport(browser, 'single file');
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bericht');
    });
    await step('offline', async () => {
      // One visit, then the server gone: a reload shows the same picture, and the
      // switch "Plotter" still finds its program.
      const own = await serveInRange(path.resolve(folder));
      const ownUrl = `http://127.0.0.1:${own.address().port}/`;
      try {
        await open(browser, ownUrl, 1280, 900, false);
        await awaitState(browser, 'bild');
        await kept(browser);
      } finally {
        own.close();
        own.closeAllConnections();
      }
      await browser.navigate(ownUrl);
      await awaitState(browser, 'bild');
      await checkPicture(browser, 'offline');
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bericht');
    });
    await step('own corners', async () => {
      const corners = '0,0,40.5,1.2,35,30.25,-3,20';
      const own = fs.readFileSync(process.env.VIERECK_CORNERS_REPORT, 'latin1').split('\r\n').slice(0, 24);
      await open(browser, `${url}index.html?ecken=${corners}`, 1280, 900, false);
      await awaitState(browser, 'bild');
      const fields = await browser.evaluate("Array.from(document.querySelectorAll('#ecken input'), (f) => f.value).join(',')");
      if (fields !== corners) fail(`own corners: the form holds ${fields}`);
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      await checkReport(browser, 'own corners', own);
      await key(browser, 'Enter', '\r');
      await awaitState(browser, 'ende');
      // "nan" in the form: the program's refusal beside the fields, the address written.
      await browser.evaluate("document.getElementById('ecke-dx').value = 'nan'");
      await browser.evaluate("document.getElementById('zeichnen').click()");
      await awaitState(browser, 'halt');
      const said = await browser.evaluate("document.getElementById('eckenmeldung').textContent");
      const want = 'viereck: --corners: DX is "nan", not a decimal number (digits with at most one point, as -10.8)';
      if (said !== want) fail(`own corners: beside the fields ${JSON.stringify(said)}, want ${JSON.stringify(want)}`);
      const address = await browser.evaluate('window.location.search');
      if (address !== '?ecken=0,0,40.5,1.2,35,30.25,nan,20') fail(`own corners: the address is ${address}`);
      // The program's own corners again: the golden picture and report, the refusal gone.
      await browser.evaluate(`(() => { const own = '-10.8,-7.5,10.1,-5.1,6.3,2.9,-11.7,4.4'.split(',');
        document.querySelectorAll('#ecken input').forEach((f, i) => { f.value = own[i]; }); })()`);
      await browser.evaluate("document.getElementById('zeichnen').click()");
      await awaitState(browser, 'bild');
      await checkPicture(browser, 'own corners, the fixed ones');
      if (await browser.evaluate("document.getElementById('eckenmeldung').textContent") !== '') fail('own corners: the refusal stays');
      await key(browser, 'x', 'x');
      await awaitState(browser, 'bericht');
      await checkReport(browser, 'own corners, the fixed ones');
    });
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
  for (const error of scriptErrors) fail(`script error: ${error}`);
  for (const request of foreign) fail(`a request to another origin: ${request}`);
  if (failures === 0) console.log('page: all well');
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack}`);
  process.exit(1);
});
