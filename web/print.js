// The plotter's page, printed at true scale and offered as SVG and PDF: the plotting
// program runs once, hidden, in memory (its file name typed, a key and Enter given), and
// its stream goes through the page writer (viereck-seite.wasm), the same one as
// viereck-plot's. The print shows only that page, one A4 sheet turned, at 100 %
// (print.css). Both programs load on first use (through index.html's loader, from the
// server or from the single file): the page's own load stays as it was.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const sheet = document.createElement('div');
  sheet.id = 'druckseite';
  document.body.append(sheet);

  const button = (text, id) => Object.assign(document.createElement('button'), { type: 'button', id, textContent: text });
  const printButton = button('Drucken (Originalgröße)', 'drucken');
  const svgButton = button('Seite als SVG', 'seite-svg');
  const pdfButton = button('Seite als PDF', 'seite-pdf');
  $('steuerung').append(printButton, svgButton, pdfButton);

  // The plotting program's stream: its file in the run's memory file system.
  const plotStream = async () => {
    const [factory, compiled] = await window.viereckProgram('viereck-plotfile');
    const typed = ['viereck.plt\r\n', ' ', '\r\n'].map((text) => new TextEncoder().encode(text));
    let given = 1;
    const queue = [...typed[0]];
    // The next piece of typing each time the program waits with nothing left: the key
    // that ends the picture comes only after the picture is complete.
    const keys = {
      next: () => queue.shift(),
      has: () => queue.length > 0,
      wait: () => new Promise((resolve) => setTimeout(() => {
        if (queue.length === 0 && given < typed.length) queue.push(...typed[given++]);
        resolve(queue.length > 0 ? 1 : 0);
      }, 0)),
    };
    return new Promise((resolve, reject) => {
      const module = {
        viereckKeys: keys,
        viereckEnvironment: { VIERECK_GRAPHICS: 'offscreen' },
        stdin: () => keys.next(),
        stdout: () => {},
        stderr: () => {},
        print: () => {},
        printErr: () => {},
        onExit: (code) => {
          const file = (module.viereckFiles ? module.viereckFiles() : []).find((f) => f.path.endsWith('/viereck.plt'));
          if (code === 0 && file) resolve(file.bytes);
          else reject(new Error(`der Plot ist nicht entstanden (Exit-Code ${code})`));
        },
        onAbort: (what) => reject(new Error(String(what))),
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
          return {};
        },
      };
      factory(module).catch((error) => { if (!error || error.name !== 'ExitStatus') reject(error); });
    });
  };

  // The page writer: a bare module, instantiated afresh for each page (a stream it
  // refuses ends the instance).
  let writer = null;
  const pageOf = async (stream, format) => {
    // From the server, or from the single file that holds it (index.html's loader).
    if (!writer) writer = window.viereckWasm('viereck-seite').catch((error) => { writer = null; throw error; });
    const instance = await WebAssembly.instantiate(await writer, {
      env: { emscripten_notify_memory_growth: () => {} },
      wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`Seite: Abbruch ${code}`); } },
    });
    const e = instance.exports;
    e._initialize();
    const at = e.viereck_page_alloc(stream.length);
    new Uint8Array(e.memory.buffer).set(stream, at);
    const code = e.viereck_page(at, stream.length, format === 'svg' ? 1 : 0);
    const bytes = new Uint8Array(e.memory.buffer, e.viereck_page_bytes(), e.viereck_page_size()).slice();
    if (code !== 0) throw new Error(new TextDecoder().decode(bytes));
    return bytes;
  };

  let pages = null;
  const prepare = () => {
    if (!pages) {
      pages = plotStream().then(async (stream) => {
        const svg = await pageOf(stream, 'svg');
        const pdf = await pageOf(stream, 'pdf');
        const text = new TextDecoder().decode(svg);
        sheet.innerHTML = text.slice(text.indexOf('<svg'));
        document.documentElement.classList.add('druckbereit');
        return { svg, pdf };
      });
      pages.catch(() => { pages = null; });
    }
    return pages;
  };
  const failed = (error) => {
    $('status').textContent = `Die Seite konnte nicht gemacht werden: ${error.message}`;
  };

  const printPage = () => prepare().then(() => window.print(), failed);
  printButton.addEventListener('click', () => { printButton.blur(); printPage(); });
  // The buttons give the keys back to the program: no button keeps the focus.
  const download = (format, type) => (event) => {
    event.currentTarget.blur();
    prepare().then((made) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([made[format]], { type }));
      link.download = `viereck-seite.${format}`;
      link.click();
    }, failed);
  };
  svgButton.addEventListener('click', download('svg', 'image/svg+xml'));
  pdfButton.addEventListener('click', download('pdf', 'application/pdf'));
  // Ctrl-P prints the plotter's page, never the screen, and is no key of the program's.
  window.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'p') {
      event.preventDefault();
      event.stopImmediatePropagation();
      printPage();
    }
  }, true);
  // The browser's own print (its menu) before the page is made prints the screen; it
  // starts the page for the next print.
  window.addEventListener('beforeprint', () => { prepare().catch(() => {}); });
  window.viereckDruckseite = prepare;
})();
