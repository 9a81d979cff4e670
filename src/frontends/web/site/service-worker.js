// Keeps the site in the browser, so that after one visit the page loads and
// plays without the server. The server's copy comes first while it answers
// (a new build is taken at once); the kept copy when it does not.
'use strict';

const kCache = 'spinword-site';
const kSite = [
  './', 'index.html', 'page.js', 'spinword.js', 'spinword.wasm', 'manifest.webmanifest',
  'icons/192x192/apps/spinword.png', 'icons/256x256/apps/spinword.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kSite))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(request);
      // Kept without its query (?until=... is for tests): one copy a file.
      if (response.ok) await cache.put(new URL(request.url).pathname, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, {ignoreSearch: true});
      if (kept) return kept;
      throw error;
    }
  })());
});
