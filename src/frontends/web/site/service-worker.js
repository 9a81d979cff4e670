// Keeps the site in the browser, so that after one visit the page loads and
// plays without the server. The kept copy answers first: a visit waits for
// no server. Each visit to the page then asks the server whether the site
// changed, and when it has, keeps the new build whole, for the next visit
// (the program's script and its WebAssembly go together: never one of
// each). What the kept copy lacks comes from the server.
'use strict';

const kCache = 'spinword-site';
const kSite = [
  './', 'index.html', 'page.js', 'room.js', 'spinword.js', 'spinword.wasm', 'manifest.webmanifest',
  'icons/192x192/apps/spinword.png', 'icons/256x256/apps/spinword.png',
];

// The site from the server into the cache, all of its files or none.
async function keepSite() {
  const cache = await caches.open(kCache);
  await cache.addAll(kSite.map((file) => new Request(file, {cache: 'no-cache'})));
}

// Whether the server's site differs from the kept one: a file of it that
// changed its date or size, or one not kept. A file's own date from the
// server (Last-Modified) is compared, or its ETag; the server asked past
// the browser's own cache.
async function siteChanged() {
  const cache = await caches.open(kCache);
  for (const file of kSite) {
    const kept = await cache.match(file);
    if (!kept) return true;
    const now = await fetch(file, {method: 'HEAD', cache: 'no-store'});
    if (!now.ok) return false;  // the server is not serving this site now
    for (const header of ['etag', 'last-modified', 'content-length']) {
      if (now.headers.get(header) !== kept.headers.get(header)) return true;
    }
  }
  return false;
}

async function refreshSite() {
  try {
    if (await siteChanged()) await keepSite();
  } catch {
    // no server: the kept copy stays
  }
}

// A kept file as an answer the page keeps in no cache of its own: the
// browser's memory would answer a later visit with a script of an older
// build beside the others of the new one. What the page's scripts fetch
// themselves (the WebAssembly) does not stay there: it goes as it is kept.
// (The body as the kept blob, not as a stream, which would pass through
// this worker piece by piece.)
async function answer(request, kept) {
  if (request.destination === '') return kept;
  const headers = new Headers(kept.headers);
  headers.set('Cache-Control', 'no-cache');
  return new Response(await kept.blob(), {status: kept.status, statusText: kept.statusText,
                                          headers});
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepSite().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    // Kept without its query (?until=... is for tests): one copy a file.
    const kept = await caches.match(request, {ignoreSearch: true});
    if (kept) {
      // The page comes from the kept copy; meanwhile, the server is asked
      // for a new build.
      if (request.mode === 'navigate') event.waitUntil(refreshSite());
      return answer(request, kept);
    }
    return fetch(request);
  })());
});
