// The page's size and speed: everything the page loads, gzipped (and the single file),
// and the times from navigation to the program's first wait for a key (ready) and to its
// first complete picture, as ratios against an empty page's load in the same headless
// Chromium, pair by pair (empty, page, empty, page, ...), the cache and the service
// worker off so that every load is a first visit.
//
//   NODE_PATH= node bench/web_page.js BUILD_WEB/web [PAIRS]   (default 30 pairs)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser, serveInRange } = require('../tests/web/chromium');

const folder = path.resolve(process.argv[2] || 'build-web/web');
const pairs = Number(process.argv[3] || 30);
const gz = (name) => zlib.gzipSync(fs.readFileSync(path.join(folder, name)), { level: 9 }).length;

const loaded = ['index.html', 'page.css', 'page.js', 'print.css', 'print.js', 'viereck.js', 'viereck.wasm', 'viereck.svg'];
const plotter = ['viereck-plotfile.js', 'viereck-plotfile.wasm'];
const printing = ['viereck-seite.wasm'];
const sum = (names) => names.reduce((total, name) => total + gz(name), 0);
console.log('== size, gzip -9');
for (const name of loaded.concat(plotter, printing)) {
  console.log(`${name}: ${fs.statSync(path.join(folder, name)).size} bytes, ${gz(name)} gzipped`);
}
console.log(`the page loads: ${sum(loaded)} bytes gzipped (${(sum(loaded) / 1024).toFixed(1)} KiB); ` +
  `with the switch Plotter another ${sum(plotter)}; the print both programs, another ${sum(plotter) + sum(printing)}`);
if (fs.existsSync(path.join(folder, 'viereck.html'))) console.log(`viereck.html, the single file: ${gz('viereck.html')} gzipped`);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function main() {
  const empty = fs.mkdtempSync(path.join(require('os').tmpdir(), 'viereck-empty-'));
  fs.writeFileSync(path.join(empty, 'index.html'), '<!DOCTYPE html><html lang="de"><title>leer</title><link rel="icon" href="data:,">');
  const pageServer = await serveInRange(folder);
  const emptyServer = await serveInRange(empty);
  const browser = await Browser.launch(process.env.CHROMIUM || 'chromium');
  try {
    await browser.send('Page.enable');
    await browser.send('Network.enable');
    await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
    await browser.send('Network.setBypassServiceWorker', { bypass: true });
    await browser.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
    const load = async (server, done, value) => {
      await browser.navigate(`http://127.0.0.1:${server.address().port}/`);
      await browser.until(done, 'the load', 30000);
      return browser.evaluate(value);
    };
    const emptyDone = "performance.getEntriesByType('navigation')[0]?.loadEventEnd > 0";
    const emptyTime = "performance.getEntriesByType('navigation')[0].loadEventEnd";
    const pictureDone = "performance.getEntriesByName('viereck-bild').length > 0";
    // A page of before the mark 'viereck-bereit' has only the picture's.
    const pictureTime = `[(performance.getEntriesByName('viereck-bereit')[0] ||
      performance.getEntriesByName('viereck-bild')[0]).startTime, performance.getEntriesByName('viereck-bild')[0].startTime]`;
    await load(pageServer, pictureDone, pictureTime); // a first load of each, not counted
    await load(emptyServer, emptyDone, emptyTime);
    const emptyTimes = [], readyTimes = [], pictureTimes = [], readyRatios = [], pictureRatios = [];
    for (let i = 0; i < pairs; i += 1) {
      const a = await load(emptyServer, emptyDone, emptyTime);
      const [ready, picture] = await load(pageServer, pictureDone, pictureTime);
      emptyTimes.push(a);
      readyTimes.push(ready);
      pictureTimes.push(picture);
      readyRatios.push(ready / a);
      pictureRatios.push(picture / a);
    }
    console.log(`== navigation to the program's first wait and to the first complete picture, ${pairs} pairs`);
    console.log(`empty page's load: median ${median(emptyTimes).toFixed(1)} ms`);
    console.log(`program ready: median ${median(readyTimes).toFixed(1)} ms; ratio, median of the pairs: ${median(readyRatios).toFixed(2)}`);
    console.log(`page's first complete picture: median ${median(pictureTimes).toFixed(1)} ms; ratio: ${median(pictureRatios).toFixed(2)}`);
  } finally {
    await browser.close();
    pageServer.close();
    emptyServer.close();
    fs.rmSync(empty, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.stack);
  process.exit(1);
});
