// The page kept for a visit without the network: its own files, both programs among
// them, taken into the cache at the first visit. Every request goes to the server first,
// so a new build is seen at once; only when the server cannot answer does the cache.
// Nothing else is stored, and nothing is asked of any other site.
'use strict';
const kCache = 'viereck';
const kFiles = ['./', 'index.html', 'page.css', 'page.js', 'viereck.js', 'viereck.wasm', 'viereck-plotfile.js',
  'viereck-plotfile.wasm', 'manifest.webmanifest', 'viereck.svg', 'print.css', 'print.js', 'viereck-seite.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kCache).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
