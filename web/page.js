// The page around the program: the picture on the canvas, the console pane, the keys,
// a run after a run, and the downloads. The program itself is viereck.js (or, with the
// switch "Plotter", viereck-plotfile.js), started afresh for every run.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('bildschirm');
  const pane = $('konsole');
  const statusLine = $('status');
  const enterButton = $('enter');
  const againButton = $('neu');
  const pictureButton = $('bild');
  const plotterSwitch = $('plotter');
  const plotLine = $('plot');
  const context = canvas.getContext('2d', { alpha: false });

  // The state of the run, also for the tests: laden, bild, bericht, ende, halt.
  const setState = (state, text) => {
    document.documentElement.dataset.lauf = state;
    if (text !== undefined) statusLine.textContent = text;
  };

  const cursorMark = Object.assign(document.createElement('span'), { className: 'cursor' });
  // The console pane: what the program writes, as a terminal shows it (CR, LF,
  // Backspace, the clearing of the screen); its lines stay plain text in the page.
  const terminal = {
    reset() {
      this.lines = [''];
      this.row = 0;
      this.column = 0;
      this.escape = null;
      this.decoder = new TextDecoder();
      this.cursor = false;
      this.rows = [];
      pane.replaceChildren();
      this.show();
    },
    put(text) {
      let line = this.lines[this.row];
      if (line.length < this.column) line += ' '.repeat(this.column - line.length);
      this.lines[this.row] = line.slice(0, this.column) + text + line.slice(this.column + text.length);
      this.column += text.length;
    },
    control(byte) {
      if (byte === 13) this.column = 0;
      else if (byte === 10) {
        this.row += 1;
        if (this.row === this.lines.length) this.lines.push('');
      } else if (byte === 8) this.column = Math.max(0, this.column - 1);
      else if (byte === 9) this.put(' '.repeat(8 - (this.column % 8)));
    },
    sequence(text) {
      if (text === '[2J') {
        this.lines = [''];
        this.row = 0;
        this.column = 0;
      } else if (text === '[H') {
        this.row = 0;
        this.column = 0;
      }
    },
    write(byte) {
      if (this.escape !== null) {
        this.escape += String.fromCharCode(byte);
        const done = this.escape.length > 1 && (this.escape[0] !== '[' || (byte >= 0x40 && byte <= 0x7e));
        if (done || this.escape.length > 16) {
          this.sequence(this.escape);
          this.escape = null;
        }
      } else if (byte === 27) this.escape = '';
      else if (byte < 32 || byte === 127) this.control(byte);
      else {
        const text = this.decoder.decode(Uint8Array.of(byte), { stream: true });
        if (text) this.put(text);
      }
      this.showSoon();
    },
    showSoon() {
      if (this.pending) return;
      this.pending = true;
      queueMicrotask(() => this.show());
    },
    // One element a line, changed only when its line changes, so that a screen reader
    // hears what is added, not the whole pane again.
    show() {
      this.pending = false;
      const last = this.lines.length - 1;
      for (let i = 0; i <= last; i += 1) {
        if (!this.rows[i]) this.rows[i] = pane.appendChild(document.createElement('span'));
        const row = this.rows[i];
        const text = this.lines[i] + (i < last ? '\n' : '');
        const shown = this.cursor && i === this.row ? `${this.column} ${text}` : text;
        if (row.shown === shown) continue;
        row.shown = shown;
        if (shown === text) row.textContent = text;
        else row.replaceChildren(text.slice(0, this.column), cursorMark, text.slice(this.column));
      }
      while (this.rows.length > this.lines.length) this.rows.pop().remove();
      pane.scrollTop = pane.scrollHeight;
    },
  };

  // The canvas as the program's window: the colour numbers through the palette it hands
  // over, one canvas pixel each.
  const screen = {
    isOpen: false,
    open(palette) {
      this.palette = palette;
      this.image = context.createImageData(canvas.width, canvas.height);
      this.isOpen = true;
    },
    present(pixels) {
      const rgba = this.image.data;
      for (let i = 0, j = 0; i < pixels.length; i += 1, j += 4) {
        const c = pixels[i] * 3;
        rgba[j] = this.palette[c];
        rgba[j + 1] = this.palette[c + 1];
        rgba[j + 2] = this.palette[c + 2];
        rgba[j + 3] = 255;
      }
      context.putImageData(this.image, 0, 0);
    },
    close() {
      this.isOpen = false;
    },
    blacken() {
      this.isOpen = false;
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    },
  };

  // Keys for the program's standard input, as the bytes a terminal sends. A wait of
  // the program hands control to the page until a key comes or its time is up.
  const keys = {
    reset() {
      this.queue = [];
      this.wake = null;
    },
    next() {
      return this.queue.length > 0 ? this.queue.shift() : undefined;
    },
    has() {
      return this.queue.length > 0;
    },
    push(bytes) {
      if (!run || run.ended) return;
      this.queue.push(...bytes);
      if (this.wake) this.wake();
    },
    wait(ms) {
      if (ms < 0) waiting();
      if (this.queue.length > 0) return Promise.resolve(1);
      return new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(() => this.settle(resolve, 0), ms) : null;
        this.wake = () => {
          clearTimeout(timer);
          this.settle(resolve, 1);
        };
      });
    },
    settle(resolve, value) {
      this.wake = null;
      terminal.cursor = false;
      terminal.showSoon();
      resolve(value);
    },
  };

  // The program waits without a bound only once it has shown what it drew: the first
  // such wait with the picture on the canvas is the first complete picture.
  const waiting = () => {
    if (screen.isOpen) {
      if (document.documentElement.dataset.lauf !== 'bild') {
        setState('bild', 'Eine Taste – oder ein Tipp auf das Bild – beendet das Bild.');
        if (!run.pictureShown) {
          run.pictureShown = true;
          requestAnimationFrame(() => performance.mark('viereck-bild'));
        }
      }
    } else {
      setState('bericht', 'Die Eingabe endet mit Enter (Taste oder Schaltfläche).');
      terminal.cursor = true;
      terminal.showSoon();
    }
  };

  const encoder = new TextEncoder();
  const sequences = {
    Enter: '\r', Backspace: '\x7f', Escape: '\x1b', Tab: '\t', ArrowUp: '\x1b[A', ArrowDown: '\x1b[B',
    ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D', Home: '\x1b[H', End: '\x1b[F', Insert: '\x1b[2~',
    Delete: '\x1b[3~', PageUp: '\x1b[5~', PageDown: '\x1b[6~', F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR',
    F4: '\x1bOS', F5: '\x1b[15~', F6: '\x1b[17~', F7: '\x1b[18~', F8: '\x1b[19~', F9: '\x1b[20~',
    F10: '\x1b[21~', F11: '\x1b[23~', F12: '\x1b[24~',
  };
  document.addEventListener('keydown', (event) => {
    if (!run || run.ended || event.isComposing || event.altKey || event.metaKey) return;
    // A focused control keeps the keys it acts on.
    const control = event.target.closest ? event.target.closest('button, input, a') : null;
    if (control && (control.tagName === 'INPUT' || event.key === 'Enter' || event.key === ' ')) return;
    let text;
    if (event.ctrlKey) {
      // Ctrl-C is Ctrl-Break, unless text is selected: then it copies.
      const selection = window.getSelection();
      if (event.key.toLowerCase() !== 'c' || (selection && !selection.isCollapsed)) return;
      text = '\x03';
    } else if (event.key.length === 1) text = event.key;
    else text = sequences[event.key];
    if (text === undefined) return;
    event.preventDefault();
    keys.push(encoder.encode(text));
  });
  canvas.addEventListener('pointerdown', (event) => {
    if (!screen.isOpen) return;
    event.preventDefault();
    keys.push([32]);
  });
  enterButton.addEventListener('click', () => keys.push([13]));
  // A touch screen has no keys: a tap on the pane brings up the on-screen keyboard, whose
  // typing comes as text, not as key presses, and goes to the program as typed.
  const typing = $('tastatur');
  pane.addEventListener('click', (event) => {
    if (event.pointerType === 'touch' && run && !run.ended) typing.focus();
  });
  typing.addEventListener('beforeinput', (event) => {
    event.preventDefault();
    if (event.inputType === 'insertText' && event.data) keys.push(encoder.encode(event.data));
    else if (event.inputType === 'deleteContentBackward') keys.push([127]);
    else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') keys.push([13]);
  });
  typing.addEventListener('keydown', (event) => {
    const text = sequences[event.key];
    if (text === undefined || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    keys.push(encoder.encode(text));
  });

  // The picture at the largest whole scale of device pixels that fits the window; below
  // one, a whole fraction.
  const fit = () => {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth - 16;
    const height = window.innerHeight - document.querySelector('header').offsetHeight - 24;
    const room = Math.min((width * ratio) / canvas.width, (height * ratio) / canvas.height);
    const scale = room >= 1 ? Math.floor(room) : 1 / Math.ceil(1 / Math.max(room, 0.1));
    canvas.style.width = `${(canvas.width * scale) / ratio}px`;
    canvas.style.height = `${(canvas.height * scale) / ratio}px`;
    canvas.classList.toggle('verkleinert', scale < 1);
  };
  window.addEventListener('resize', fit);

  const offer = (blob, name, text) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = text;
    return link;
  };
  pictureButton.addEventListener('click', () => {
    canvas.toBlob((blob) => offer(blob, 'viereck.png', '').click(), 'image/png');
  });

  // The programs, each compiled once and instantiated afresh for every run.
  const programs = {};
  const load = (name, exportName) => {
    if (!programs[name]) {
      const script = new Promise((resolve, reject) => {
        const element = document.createElement('script');
        element.src = `${name}.js`;
        element.onload = () => resolve(window[exportName]);
        element.onerror = () => reject(new Error(`${name}.js fehlt`));
        document.head.append(element);
      });
      // Compiled while it loads where the server names its type; else once loaded.
      const wasm = fetch(`${name}.wasm`).then((response) => {
        if (!response.ok) throw new Error(`${name}.wasm: ${response.status}`);
        if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm') {
          return WebAssembly.compileStreaming(response);
        }
        return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
      });
      programs[name] = Promise.all([script, wasm]);
    }
    return programs[name];
  };

  // The form "Eigenes Viereck": its eight fields are the run's --corners, prefilled with
  // the program's own corners or those of the address (index.html?ecken=AX,AY,...,DY, a
  // link a teacher hands a class). "Zeichnen" writes the address and starts a run; the
  // program's refusal (exit status 64) shows beside the fields.
  const cornerForm = (() => {
    const form = $('ecken');
    const fields = ['ax', 'ay', 'bx', 'by', 'cx', 'cy', 'dx', 'dy'].map((name) => $(`ecke-${name}`));
    const message = $('eckenmeldung');
    const given = new URLSearchParams(window.location.search).get('ecken');
    // The address's own text goes to the program as it is, so that a wrong count is its
    // refusal too; the form's fields hold its first eight numbers.
    let list = given;
    if (given !== null) given.split(',').slice(0, 8).forEach((text, i) => { fields[i].value = text; });
    let errors = [];
    const decoder = new TextDecoder();
    return {
      arguments: () => (list === null ? [] : [`--corners=${list}`]),
      started() {
        errors = [];
        message.textContent = '';
      },
      stderr(byte) { errors.push(byte); },
      ended(code) {
        if (code === 64) message.textContent = decoder.decode(new Uint8Array(errors)).trim();
      },
      onSubmit(run) {
        form.addEventListener('submit', (event) => {
          event.preventDefault();
          list = fields.map((field) => field.value).join(',');
          window.history.replaceState(null, '', `?ecken=${encodeURIComponent(list).replace(/%2C/g, ',')}`);
          run();
        });
      },
    };
  })();

  let run = null;
  const finish = (code) => {
    if (run.ended) return;
    run.ended = true;
    screen.close();
    terminal.cursor = false;
    terminal.show();
    if (code === 0) setState('ende', 'Das Programm ist beendet.');
    else if (code === 255) setState('halt', 'Das Programm wurde mit Strg+C abgebrochen.');
    else setState('halt', `Das Programm ist mit einem Fehler stehen geblieben (Exit-Code ${code}).`);
    againButton.hidden = false;
    enterButton.hidden = true;
    if (run.plotting) {
      const files = run.module.viereckFiles ? run.module.viereckFiles() : [];
      plotLine.hidden = false;
      if (files.length > 0) {
        const blob = new Blob([files[0].bytes], { type: 'application/octet-stream' });
        plotLine.replaceChildren('Der Plot: ', offer(blob, 'viereck.plt', 'viereck.plt herunterladen'),
          '. viereck-plot macht daraus ein PDF: ', Object.assign(document.createElement('code'),
            { textContent: 'viereck-plot viereck.plt viereck.pdf' }));
      } else {
        plotLine.textContent = 'Kein Plot als Datei: ein leerer Name schickt ihn in die Konsole.';
      }
    }
  };
  const stop = (why) => {
    if (!run || run.ended) return;
    for (const byte of encoder.encode(`\r\n${why}\r\n`)) terminal.write(byte);
    finish(-1);
    setState('halt', 'Das Programm ist stehen geblieben.');
  };
  // The runtime's way out of a run is an exception of its own; it is the end, no fault.
  const isExit = (thrown) => thrown && thrown.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', (event) => {
    if (isExit(event.reason)) event.preventDefault();
  });
  window.addEventListener('error', (event) => {
    if (isExit(event.error)) event.preventDefault();
  });

  const start = async () => {
    const plotting = plotterSwitch.checked;
    run = { ended: false, plotting, pictureShown: false };
    const thisRun = run;
    terminal.reset();
    keys.reset();
    screen.blacken();
    againButton.hidden = true;
    enterButton.hidden = false;
    plotLine.hidden = !plotting;
    plotLine.textContent = 'Der Plotter ist an: als Dateiname z.B. viereck.plt eingeben, dann wird die Datei hier angeboten.';
    setState('laden', 'Das Programm wird geladen …');
    let factory, compiled;
    try {
      [factory, compiled] = await load(plotting ? 'viereck-plotfile' : 'viereck',
        plotting ? 'startViereckPlotfile' : 'startViereck');
    } catch (error) {
      setState('halt', `Das Programm konnte nicht geladen werden: ${error.message}`);
      againButton.hidden = false;
      return;
    }
    if (run !== thisRun) return;
    setState('laden', 'Das Programm läuft …');
    cornerForm.started();
    thisRun.module = {
      arguments: cornerForm.arguments(),
      viereckCanvas: screen,
      viereckKeys: keys,
      viereckEnvironment: {},
      stdin: () => keys.next(),
      stdout: (byte) => terminal.write(byte),
      stderr: (byte) => {
        cornerForm.stderr(byte);
        terminal.write(byte);
      },
      print: () => {},
      printErr: () => {},
      onExit: (code) => {
        if (run !== thisRun) return;
        cornerForm.ended(code);
        finish(code);
      },
      onAbort: (what) => { if (run === thisRun) stop(`Abbruch: ${what}`); },
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      },
    };
    factory(thisRun.module).catch((error) => {
      if (!isExit(error) && run === thisRun) stop(String(error));
    });
  };
  againButton.addEventListener('click', start);
  cornerForm.onSubmit(start);
  plotterSwitch.addEventListener('change', start);
  fit();
  start();
})();
