// The page's print in headless Chromium: Ctrl-P, and the button "Drucken
// (Originalgröße)" after a reload, make the plotter's page from the plotting program's
// stream run in the page and print it (no key reaches the program), and the print
// (printToPDF with the page's CSS page size) is then one A4 landscape sheet holding it,
// written to OUTPUT.pdf for the shell to measure; the buttons "Seite als SVG" and "Seite
// als PDF" download the page writer's own SVG and PDF, copied to OUTPUT.svg and
// OUTPUT-download.pdf, and leave the focus.
//   node print_test.js WEB_FOLDER OUTPUT [single]
// With "single", the same from the single file viereck.html opened from disk.
'use strict';
const fs = require('fs');
const path = require('path');
const { Browser, serveInRange } = require('./chromium');

const [folder, output, single] = process.argv.slice(2);

// A click of the mouse on the element, as a user's: it takes the focus first.
async function click(browser, id) {
  const { x, y } = await browser.evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await browser.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
}

async function main() {
  const server = await serveInRange(path.resolve(folder));
  const url = single === 'single' ? `file://${path.resolve(folder, 'viereck.html')}`
    : `http://127.0.0.1:${server.address().port}/`;
  const browser = await Browser.launch(process.env.CHROMIUM || 'chromium');
  const errors = [];
  browser.on((method, params) => {
    if (method === 'Runtime.exceptionThrown') errors.push(params.exceptionDetails.exception?.description || params.exceptionDetails.text);
  });
  let ok = true;
  try {
    await browser.send('Page.enable');
    await browser.send('Runtime.enable');
    await browser.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
    // window.print() shows no dialog headless: it is marked instead.
    const markPrint = "window.print = () => { document.documentElement.dataset.gedruckt = 'ja'; }";
    await browser.navigate(url);
    await browser.until("document.documentElement.dataset.lauf === 'bild'", 'the picture');
    await browser.evaluate(markPrint);
    const ctrl = { key: 'p', code: 'KeyP', windowsVirtualKeyCode: 80, modifiers: 2 };
    await browser.send('Input.dispatchKeyEvent', { type: 'keyDown', ...ctrl });
    await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...ctrl });
    await browser.until("document.documentElement.dataset.gedruckt === 'ja'", 'the print after Ctrl-P', 60000);
    const after = await browser.evaluate('document.documentElement.dataset.lauf');
    if (after !== 'bild') throw new Error(`Ctrl-P reached the program: the page is at '${after}'`);

    await browser.navigate(url);
    await browser.until("document.getElementById('drucken') !== null", 'the print button');
    const label = await browser.evaluate("document.getElementById('drucken').textContent");
    if (label !== 'Drucken (Originalgröße)') throw new Error(`the button says ${label}`);
    await browser.evaluate(markPrint);
    await click(browser, 'drucken');
    await browser.until("document.documentElement.dataset.gedruckt === 'ja'", 'the print after the click', 60000);
    const { data } = await browser.send('Page.printToPDF', { preferCSSPageSize: true, printBackground: true });
    fs.writeFileSync(`${output}.pdf`, Buffer.from(data, 'base64'));
    // The downloads, as the browser saves them after a click on each button.
    const downloads = fs.mkdtempSync(`${output}-downloads-`);
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads }, true);
    for (const [id, name, copy] of [['seite-svg', 'viereck-seite.svg', `${output}.svg`],
      ['seite-pdf', 'viereck-seite.pdf', `${output}-download.pdf`]]) {
      await click(browser, id);
      const file = path.join(downloads, name);
      for (const end = Date.now() + 20000; !fs.existsSync(file);) {
        if (Date.now() > end) throw new Error(`no download ${name}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      await new Promise((resolve) => setTimeout(resolve, 300));  // the file complete
      fs.copyFileSync(file, copy);
      const focus = await browser.evaluate('document.activeElement.id');
      if (focus === id) throw new Error(`the button ${id} keeps the focus`);
    }
    fs.rmSync(downloads, { recursive: true, force: true });
    if (errors.length) throw new Error(`script errors: ${errors.join('; ')}`);
  } catch (error) {
    console.log(`FAIL: print: ${error.message}`);
    ok = false;
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(ok ? 0 : 1);
}
main();
