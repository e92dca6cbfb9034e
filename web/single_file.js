// The page as one file, viereck.html, for a USB stick or a download: opened from disk it
// runs with no server and no network. The style, the scripts and both programs (and the
// page writer for the print) stand in it; the wasm gzipped and in base64, unpacked by the browser (DecompressionStream).
//
//   node single_file.js PAGE_FOLDER OUTPUT
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [folder, output] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(folder, name), 'utf8');
// A script's text inside the page: nothing in it may close its element early.
const script = (text) => `<script>${text.replace(/<\/(script)/gi, '<\\/$1')}</script>`;
const wasm = (name) => `<script type="application/octet-stream" id="${name}">` +
  `${zlib.gzipSync(fs.readFileSync(path.join(folder, name)), { level: 9 }).toString('base64')}</script>`;

let page = read('index.html');
const replace = (from, to) => {
  if (!page.includes(from)) throw new Error(`index.html has no ${from}`);
  page = page.replace(from, () => to);
};
const icon = `data:image/svg+xml,${encodeURIComponent(read('viereck.svg'))}`;
replace('<link rel="icon" href="viereck.svg" type="image/svg+xml">', `<link rel="icon" href="${icon}">`);
replace('<link rel="manifest" href="manifest.webmanifest">\n', '');
replace('<link rel="stylesheet" href="page.css">', `<style>\n${read('page.css')}</style>`);
replace('<link rel="stylesheet" href="print.css">', `<style>\n${read('print.css')}</style>`);
replace('<script>\n', [script(read('viereck.js')), script(read('viereck-plotfile.js')),
  wasm('viereck.wasm'), wasm('viereck-plotfile.wasm'), wasm('viereck-seite.wasm'), '<script>\n'].join('\n'));
replace('<script src="page.js" defer></script>\n', '');
replace('<script src="print.js" defer></script>\n', '');
replace('</body>', `${script(read('page.js'))}\n${script(read('print.js'))}\n</body>`);
fs.writeFileSync(output, page);
