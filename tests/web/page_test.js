// The page in headless Chromium, served from 127.0.0.1: the exact picture in a
// screenshot and in the PNG it saves, the report in the page's text after a key, Enter
// ending the run, the same
// with taps on a touch screen, the plot offered as viereck.plt, a runtime error and
// Ctrl-C in the console pane, the teacher's own corners from the address and from the
// form; and not one script error on the way.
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
  const codes = { Enter: 13, x: 88, c: 67 };
  const common = { key: keyName, windowsVirtualKeyCode: codes[keyName] || 0, modifiers };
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

async function open(browser, url, width, height, touch) {
  await browser.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: touch });
  await browser.send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: 1 });
  await browser.navigate(url);
}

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
  });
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
    });
    await step('Ctrl-C', async () => {
      await browser.evaluate("document.getElementById('plotter').click()");
      await awaitState(browser, 'bild');
      await key(browser, 'c', '', 2);
      await awaitState(browser, 'halt');
      const lines = (await paneText(browser)).split('\n');
      if (lines[0] !== '^C') fail(`Ctrl-C: the pane reads ${JSON.stringify(lines)}`);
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
      // The program's own corners again: the golden report, the refusal gone.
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
  if (failures === 0) console.log('page: all well');
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack}`);
  process.exit(1);
});
