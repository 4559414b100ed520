// sw.js -- the page's offline copy: this build's files kept in a cache of their own, served when the network is not there
//
// The build writes in its version (a hash of the site's files) and the list
// of files with the SHA-256 of each. A new build is a new sw.js: the browser installs it, it fetches
// every file afresh into a new cache, and once it is in charge the caches of
// other builds are deleted. The page asks for the game's files at the build's
// version (mazechase.js?v=BUILD), so a page of one build never gets the
// other build's files: from this cache when they are this build's, from the
// network otherwise.
'use strict';
const BUILD = '@MAZECHASE_BUILD@';
const FILES = @MAZECHASE_FILES@;
const CACHE = 'mazechase-' + BUILD;
const NETWORK_WAIT_MS = 4000;  // how long a page load waits for the network before the copy is used

// Each file is kept only when its bytes are the ones this build named: a
// file that changed on the server since (a newer build half copied there)
// fails the install, and the browser tries again at a later load.
function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

function keep(cache, [name, sha256]) {
  return fetch(new Request(name, {cache: 'reload'})).then((answer) => {
    if (!answer.ok) throw new Error(name + ': ' + answer.status);
    return answer.clone().arrayBuffer().then((bytes) => crypto.subtle.digest('SHA-256', bytes)).then((sum) => {
      if (hex(sum) !== sha256) throw new Error(name + ' is not the file of build ' + BUILD);
      return cache.put(name, answer);
    });
  });
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(FILES.map((file) => keep(cache, file))))
    .then(() => self.skipWaiting(), (error) => caches.delete(CACHE).then(() => { throw error; })));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('mazechase-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page itself comes from the network when it answers (a new build shows
// at once), else from the copy; the game's files and the rest from the copy
// when it has them at the version asked for.
function page(request) {
  const url = new URL(request.url);
  const copy = () => caches.open(CACHE).then((cache) => cache.match(url.pathname === new URL('./', self.location).pathname
    ? 'index.html' : request, {ignoreSearch: true}));
  const network = fetch(request.url, {cache: 'no-cache', credentials: 'same-origin'});
  const late = new Promise((resolve) => setTimeout(resolve, NETWORK_WAIT_MS));
  return Promise.race([network.catch(() => null), late.then(() => null)]).then((answer) => {
    if (answer && answer.ok) return answer;
    return copy().then((kept) => kept || network);
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request))
    .then((kept) => kept || fetch(request)));
});
