// The page's page writer (viereck-seite.wasm) under node: a plot stream in, the page out,
// as the page instantiates it, with no runtime around it.
//   node page_writer.js WASM STREAM pdf|svg OUTPUT
'use strict';
const fs = require('fs');
const [wasmPath, streamPath, format, outPath] = process.argv.slice(2);
const compiled = new WebAssembly.Module(fs.readFileSync(wasmPath));
const instance = new WebAssembly.Instance(compiled, {
  env: { emscripten_notify_memory_growth: () => {} },
  wasi_snapshot_preview1: { proc_exit: (code) => { throw new Error(`exit ${code}`); } },
});
const e = instance.exports;
e._initialize();
const stream = fs.readFileSync(streamPath);
const at = e.viereck_page_alloc(stream.length);
new Uint8Array(e.memory.buffer).set(stream, at);
// A stream the reader refuses ends the instance (its faults are exceptions, which this
// build does not catch): no page, exit 1.
let code;
try {
  code = e.viereck_page(at, stream.length, format === 'svg' ? 1 : 0);
} catch (thrown) {
  process.stderr.write(`the stream cannot be drawn (${thrown.message})\n`);
  process.exit(1);
}
e.viereck_page_free(at);
const bytes = new Uint8Array(e.memory.buffer, e.viereck_page_bytes(), e.viereck_page_size()).slice();
if (code === 0) fs.writeFileSync(outPath, bytes);
else process.stderr.write(`${Buffer.from(bytes).toString()}\n`);
process.exit(code);
