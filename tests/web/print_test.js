// The page's print in headless Chromium: the button "Drucken (Originalgröße)" makes the
// plotter's page from the plotting program's stream run in the page, and the print
// (printToPDF with the page's CSS page size) is then one A4 landscape sheet holding it,
// written to OUTPUT.pdf for the shell to measure; the downloads are the page writer's
// own SVG and PDF, written to OUTPUT.svg and OUTPUT-download.pdf.
//   node print_test.js WEB_FOLDER OUTPUT
'use strict';
const fs = require('fs');
const path = require('path');
const { Browser, serveInRange } = require('./chromium');

const [folder, output] = process.argv.slice(2);

async function main() {
  const server = await serveInRange(path.resolve(folder));
  const url = `http://127.0.0.1:${server.address().port}/`;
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
    await browser.navigate(url);
    await browser.until("document.getElementById('drucken') !== null", 'the print button');
    const label = await browser.evaluate("document.getElementById('drucken').textContent");
    if (label !== 'Drucken (Originalgröße)') throw new Error(`the button says ${label}`);
    // window.print() does nothing headless; the click makes the page.
    await browser.evaluate("window.print = () => { document.documentElement.dataset.gedruckt = 'ja'; }");
    await browser.evaluate("document.getElementById('drucken').click()");
    await browser.until("document.documentElement.dataset.gedruckt === 'ja'", 'the print after the click', 60000);
    const { data } = await browser.send('Page.printToPDF', { preferCSSPageSize: true, printBackground: true });
    fs.writeFileSync(`${output}.pdf`, Buffer.from(data, 'base64'));
    // The downloads are the page writer's bytes, read back as the page has them.
    const page = await browser.evaluate(`window.viereckDruckseite().then((made) =>
      ({ svg: new TextDecoder().decode(made.svg), pdf: Array.from(made.pdf) }))`);
    fs.writeFileSync(`${output}.svg`, page.svg);
    fs.writeFileSync(`${output}-download.pdf`, Buffer.from(page.pdf));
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
