// The page around the program: the picture on the canvas, the console pane, the keys and
// the text typed, a run after a run, and the downloads. The program itself is viereck.js
// (or, with the switch "Plotter", viereck-plotfile.js), started afresh for every run; the
// head of the page has already asked for it (viereckProgram, in index.html).
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('bildschirm');
  const pane = $('konsole');
  const paneBox = $('konsolenfeld');
  const pictureText = $('bildtext');
  const statusLine = $('status');
  const enterButton = $('enter');
  const againButton = $('neu');
  const pictureButton = $('bild');
  const plotterSwitch = $('plotter');
  const plotLine = $('plot');
  const typing = $('tastatur');
  const context = canvas.getContext('2d', { alpha: false });

  // The state of the run, also for the tests: laden, bild, bericht, ende, halt.
  const setState = (state, text) => {
    document.documentElement.dataset.lauf = state;
    if (text !== undefined) statusLine.textContent = text;
  };

  const cursorMark = Object.assign(document.createElement('span'), { className: 'cursor' });
  // The console pane: what the program writes, as an 80-column terminal shows it (CR, LF,
  // Backspace, the clearing of the screen, a line wrapped at its end); other escape
  // sequences are taken whole and not shown (the plot stream's PCL ones among them). Its
  // lines stay plain text in the page.
  const kColumns = 80;
  const terminal = {
    reset() {
      this.lines = [''];
      this.row = 0;
      this.column = 0;
      this.escape = null;
      this.decoder = new TextDecoder();
      this.cursor = false;
      this.rows = [];
      this.plotReset = false;
      pane.replaceChildren();
      this.show();
    },
    newLine() {
      this.row += 1;
      if (this.row === this.lines.length) this.lines.push('');
    },
    put(text) {
      for (const character of text) {
        if (this.column >= kColumns) {
          this.newLine();
          this.column = 0;
        }
        let line = this.lines[this.row];
        if (line.length < this.column) line += ' '.repeat(this.column - line.length);
        this.lines[this.row] = line.slice(0, this.column) + character + line.slice(this.column + 1);
        this.column += 1;
      }
    },
    control(byte) {
      if (byte === 13) this.column = 0;
      else if (byte === 10) this.newLine();
      else if (byte === 8) this.column = Math.max(0, Math.min(this.column, kColumns) - 1);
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
      } else if (text === 'E') {
        // Next line, to a terminal; the printer's reset, at a plot stream's start and end.
        this.column = 0;
        this.newLine();
        this.plotReset = true;
      }
    },
    // Where an escape sequence ends: a control sequence (ESC [) at its final byte; one
    // with a parameter character (ESC %, ESC &, ESC (, as PCL and the character sets
    // write them) at its upper-case terminator; any other at its second byte.
    escapeDone(text, byte) {
      if (text.length === 1) return text !== '[' && (byte < 0x21 || byte > 0x2f);
      if (text[0] === '[') return byte >= 0x40 && byte <= 0x7e;
      return byte >= 0x40 && byte <= 0x5e;
    },
    write(byte) {
      if (this.escape !== null) {
        if (byte < 32 || this.escape.length > 32) {
          this.escape = null; // broken off: the byte counts on its own
        } else {
          this.escape += String.fromCharCode(byte);
          if (this.escapeDone(this.escape, byte)) {
            this.sequence(this.escape);
            this.escape = null;
          }
          this.showSoon();
          return;
        }
      }
      if (byte === 27) this.escape = '';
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
      paneBox.classList.toggle('leer', last === 0 && this.lines[0] === '');
      pane.scrollTop = pane.scrollHeight;
    },
  };

  // The canvas as the program's window: the program hands over each frame as the
  // canvas's own RGBA bytes, and the texts it draws, which the page also writes out as
  // text for screen readers.
  const screen = {
    isOpen: false,
    open() {
      this.isOpen = true;
      this.texts = [];
    },
    present(rgba, width, height) {
      context.putImageData(new ImageData(rgba, width, height), 0, 0);
    },
    text(x, y, text) {
      this.texts.push({ x, y, text });
    },
    close() {
      this.isOpen = false;
    },
    blacken() {
      this.isOpen = false;
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      pictureText.replaceChildren();
    },
    // The caption's lines in the order drawn, then the corners (the labels " A" ...)
    // with the place of each in the picture.
    describe() {
      const corners = this.texts.filter((t) => /^ \S$/.test(t.text));
      const caption = this.texts.filter((t) => !corners.includes(t));
      const list = document.createElement('ol');
      list.append(...caption.map((t) => Object.assign(document.createElement('li'), { textContent: t.text })));
      const places = corners.map((t) => `${t.text.trim()}: ${t.x} Bildpunkte von links, ${t.y} von oben`);
      pictureText.replaceChildren(
        Object.assign(document.createElement('p'), { textContent: 'Die Beschriftung des Bildes:' }), list,
        Object.assign(document.createElement('p'), {
          textContent: `Die Ecken im Bild (640 mal 480 Bildpunkte): ${places.join('; ')}.`,
        }));
    },
  };

  // Keys for the program's standard input, as the bytes a terminal sends; one such
  // object a run. A wait of the program hands control to the page until a key comes or
  // its time is up. A run that has ended takes no keys, and its waits never return: its
  // program stays where it stopped and is let go.
  const makeKeys = (thisRun) => ({
    queue: [],
    wake: null,
    timer: null,
    next() {
      return this.queue.length > 0 ? this.queue.shift() : undefined;
    },
    has() {
      return this.queue.length > 0;
    },
    push(bytes) {
      if (thisRun.ended) return;
      this.queue.push(...bytes);
      if (this.wake) this.wake();
    },
    wait(ms) {
      if (thisRun.ended) return new Promise(() => {});
      if (ms < 0) waiting(thisRun);
      if (this.queue.length > 0) return Promise.resolve(1);
      return new Promise((resolve) => {
        if (ms >= 0) this.timer = setTimeout(() => this.settle(resolve, 0), ms);
        this.wake = () => this.settle(resolve, 1);
      });
    },
    settle(resolve, value) {
      this.end();
      if (thisRun.ended) return;
      terminal.cursor = false;
      terminal.showSoon();
      resolve(value);
    },
    end() {
      clearTimeout(this.timer);
      this.timer = null;
      this.wake = null;
    },
  });
  const type = (bytes) => {
    if (run && !run.ended) run.keys.push(bytes);
  };

  // The program waits without a bound only once it has shown what it drew: the first
  // such wait with the picture on the canvas is the first complete picture.
  const waiting = (thisRun) => {
    if (!thisRun.ready) {
      thisRun.ready = true;
      if (!performance.getEntriesByName('viereck-bereit').length) {
        performance.mark('viereck-bereit');
        keepOffline();
      }
    }
    if (screen.isOpen) {
      if (document.documentElement.dataset.lauf !== 'bild') {
        setState('bild', 'Eine Taste – oder ein Tipp auf das Bild – beendet das Bild.');
        if (!thisRun.pictureShown) {
          thisRun.pictureShown = true;
          screen.describe();
          requestAnimationFrame(() => performance.mark('viereck-bild'));
        }
      }
    } else {
      setState('bericht', 'Die Eingabe endet mit Enter (Taste oder Schaltfläche).');
      terminal.cursor = true;
      terminal.showSoon();
    }
  };

  // After one visit the page and both programs work without the network (sw.js), asked
  // for once the program is ready, so that it never slows the first picture. Not from a
  // file: that page holds the programs itself.
  const keepOffline = () => {
    if ('serviceWorker' in navigator && window.isSecureContext && location.protocol !== 'file:') {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  };

  const encoder = new TextEncoder();
  // Typed text as the console reads it: UTF-8, a line end as Enter.
  const typeText = (text) => {
    if (text) type(encoder.encode(text.replace(/\r?\n/g, '\r')));
  };
  // The keys the program reads as a terminal's sequences. Tab, the F-keys and the
  // browser's own shortcuts are not among them: they do what the browser does.
  const sequences = {
    Enter: '\r', Backspace: '\x7f', Escape: '\x1b', ArrowUp: '\x1b[A', ArrowDown: '\x1b[B',
    ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D', Home: '\x1b[H', End: '\x1b[F', Insert: '\x1b[2~',
    Delete: '\x1b[3~', PageUp: '\x1b[5~', PageDown: '\x1b[6~',
  };
  document.addEventListener('keydown', (event) => {
    if (!run || run.ended || event.isComposing || event.keyCode === 229 || event.metaKey) return;
    const target = event.target;
    // A focused control keeps the keys it acts on, no other.
    const control = target !== typing && target.closest ? target.closest('button, input, a, select, textarea') : null;
    if (control) {
      if (control.type === 'text' || control.tagName === 'TEXTAREA' || control.tagName === 'SELECT') return;
      if (event.key === ' ' && control.tagName !== 'A') return;
      if (event.key === 'Enter' && control.type !== 'checkbox') return;
    }
    // AltGr comes as Ctrl+Alt on Windows; its characters are text like any other.
    const altGraph = event.getModifierState('AltGraph') || (event.ctrlKey && event.altKey);
    const character = [...event.key].length === 1;
    let text;
    if (event.ctrlKey && !altGraph) {
      // Ctrl-C is Ctrl-Break, unless text is selected: then it copies.
      const selection = window.getSelection();
      if (event.key.toLowerCase() !== 'c' || event.altKey || (selection && !selection.isCollapsed)) return;
      text = '\x03';
    } else if (event.altKey && !altGraph) {
      return;
    } else if (character) {
      if (target === typing) return; // comes as an input event, which also knows dead keys
      text = event.key;
    } else {
      text = sequences[event.key];
    }
    if (text === undefined) return;
    event.preventDefault();
    typeText(text);
  });
  // A control clicked or tapped takes no focus, so the program's keys go on reaching it
  // (Enter after the button "Bild als PNG speichern" ends the picture); a control reached
  // by the keyboard keeps it.
  document.addEventListener('mousedown', (event) => {
    if (event.target.closest && event.target.closest('button, a, label, input[type=checkbox]')) event.preventDefault();
  });
  canvas.addEventListener('pointerdown', (event) => {
    if (!screen.isOpen) return;
    event.preventDefault();
    type([32]);
  });
  enterButton.addEventListener('click', () => type([13]));
  // Text from an on-screen keyboard or an input method comes as input events, not as key
  // presses: a click or tap on the pane gives the focus to the program's own text field,
  // which brings up the on-screen keyboard; what it takes goes to the program as typed.
  pane.addEventListener('click', () => {
    const selection = window.getSelection();
    if (run && !run.ended && (!selection || selection.isCollapsed)) typing.focus({ preventScroll: true });
  });
  typing.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertCompositionText') return; // the text comes when it ends
    event.preventDefault();
    if (event.inputType === 'insertText' || event.inputType === 'insertReplacementText') {
      typeText(event.data || (event.dataTransfer && event.dataTransfer.getData('text/plain')));
    } else if (event.inputType === 'deleteContentBackward') type([127]);
    else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') type([13]);
  });
  typing.addEventListener('compositionend', (event) => {
    typeText(event.data);
    typing.value = '';
  });
  typing.addEventListener('input', () => {
    if (!typing.matches(':focus') || !typing.value) return;
    typing.value = '';
  });
  document.addEventListener('paste', (event) => {
    if (!run || run.ended || !event.clipboardData) return;
    event.preventDefault();
    typeText(event.clipboardData.getData('text/plain'));
  });

  // The picture as large as its room: the width beside the pane where both fit, else the
  // whole width; the height below the header. A whole scale of device pixels (crisp,
  // exact) where it fills about 3/4 of that room, and 640 by 480 CSS pixels at the
  // least where there is room for them; else the room filled, each pixel its nearest
  // picture pixel (smoothed below one). Sizes come from a ResizeObserver, after the
  // layout, so the page never asks for a layout of its own.
  const sizes = { header: 0, pane: 0 };
  const fit = () => {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth - 16;
    const height = Math.max(window.innerHeight - sizes.header - 24, 120);
    const beside = width - 8 - sizes.pane;
    const roomWidth = beside >= canvas.width ? beside : width;
    const fill = Math.min((roomWidth * ratio) / canvas.width, (height * ratio) / canvas.height);
    const whole = Math.floor(fill);
    const roomy = fill / ratio >= 1;
    const scale = whole >= 1 && whole >= 0.75 * fill && (!roomy || whole / ratio >= 1) ? whole : fill;
    canvas.style.width = `${(canvas.width * scale) / ratio}px`;
    canvas.style.height = `${(canvas.height * scale) / ratio}px`;
    canvas.classList.toggle('verkleinert', scale < 1);
    document.querySelector('main').classList.toggle('untereinander', roomWidth === width);
  };
  const watcher = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const box = entry.borderBoxSize && entry.borderBoxSize[0];
      const [w, h] = box ? [box.inlineSize, box.blockSize] : [entry.contentRect.width, entry.contentRect.height];
      if (entry.target === paneBox) sizes.pane = w || sizes.pane; // an empty pane, hidden, keeps its room
      else if (entry.target.tagName === 'HEADER') sizes.header = h;
    }
    fit();
  });
  watcher.observe(document.querySelector('header'));
  watcher.observe(paneBox);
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
  const showPlot = (thisRun) => {
    const files = thisRun.module.viereckFiles ? thisRun.module.viereckFiles() : [];
    plotLine.hidden = false;
    if (files.length > 0) {
      // The name as typed, without the folders; viereck-plot reads any.
      const name = files[0].path.replace(/^.*\//, '');
      const blob = new Blob([files[0].bytes], { type: 'application/octet-stream' });
      plotLine.replaceChildren('Der Plot: ', offer(blob, name, `${name} herunterladen`),
        '. viereck-plot macht daraus ein PDF: ', Object.assign(document.createElement('code'),
          { textContent: `viereck-plot ${name} viereck.pdf` }));
    } else if (terminal.plotReset) {
      plotLine.textContent = 'Kein Plot als Datei: ein leerer Name schickt ihn in die Konsole.';
    } else {
      plotLine.textContent = 'Kein Plot als Datei.';
    }
  };
  const finish = (thisRun, code) => {
    if (thisRun.ended) return;
    thisRun.ended = true;
    thisRun.keys.end();
    screen.close();
    terminal.cursor = false;
    terminal.show();
    if (code === 0) setState('ende', 'Das Programm ist beendet.');
    else if (code === 255) setState('halt', 'Das Programm wurde mit Strg+C abgebrochen.');
    else setState('halt', `Das Programm ist mit einem Fehler stehen geblieben (Exit-Code ${code}).`);
    againButton.hidden = false;
    enterButton.hidden = true;
    if (thisRun.plotting && thisRun.module) showPlot(thisRun);
  };
  // A run that cannot go on: the reason in the pane and in the status line.
  const stop = (thisRun, why, status) => {
    if (thisRun.ended) return;
    for (const byte of encoder.encode(`\r\n${why}\r\n`)) terminal.write(byte);
    finish(thisRun, -1);
    setState('halt', status);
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
    // The old run ends wholly before the new one starts: its keys, its timer, its output.
    if (run && !run.ended) {
      run.ended = true;
      run.keys.end();
    }
    const thisRun = { ended: false, plotting, pictureShown: false, ready: false, module: null };
    thisRun.keys = makeKeys(thisRun);
    run = thisRun;
    const current = () => run === thisRun && !thisRun.ended;
    terminal.reset();
    screen.blacken();
    againButton.hidden = true;
    enterButton.hidden = false;
    plotLine.hidden = !plotting;
    plotLine.textContent = 'Der Plotter ist an: als Dateiname z.B. viereck.plt eingeben, dann wird die Datei hier angeboten.';
    setState('laden', 'Das Programm wird geladen …');
    let factory, compiled;
    try {
      [factory, compiled] = await window.viereckProgram(plotting ? 'viereck-plotfile' : 'viereck');
    } catch (error) {
      if (!current()) return;
      stop(thisRun, `Das Programm konnte nicht geladen werden: ${error.message}`,
        `Das Programm konnte nicht geladen werden: ${error.message}`);
      return;
    }
    if (!current()) return;
    setState('laden', 'Das Programm läuft …');
    cornerForm.started();
    const failed = (error) => {
      if (!isExit(error) && current()) {
        stop(thisRun, String(error), `Das Programm konnte nicht starten: ${error.message || error}`);
      }
    };
    thisRun.module = {
      arguments: cornerForm.arguments(),
      viereckCanvas: {
        open: () => current() && screen.open(),
        present: (rgba, width, height) => current() && screen.present(rgba, width, height),
        text: (x, y, text) => current() && screen.text(x, y, text),
        close: () => current() && screen.close(),
      },
      viereckKeys: thisRun.keys,
      viereckEnvironment: {},
      stdin: () => thisRun.keys.next(),
      stdout: (byte) => current() && terminal.write(byte),
      stderr: (byte) => {
        if (!current()) return;
        cornerForm.stderr(byte);
        terminal.write(byte);
      },
      print: () => {},
      printErr: () => {},
      onExit: (code) => {
        if (run !== thisRun) return;
        cornerForm.ended(code);
        finish(thisRun, code);
      },
      onAbort: (what) => { if (current()) stop(thisRun, `Abbruch: ${what}`, 'Das Programm ist stehen geblieben.'); },
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), failed);
        return {};
      },
    };
    try {
      factory(thisRun.module).catch(failed);
    } catch (error) {
      failed(error);
    }
  };
  againButton.addEventListener('click', start);
  plotterSwitch.addEventListener('change', start);
  cornerForm.onSubmit(start);

  start();
})();
