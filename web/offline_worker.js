// Keeps the page working with no network. The build writes FILES (the
// page's files, as it installs them) and VERSION (a hash of their contents)
// in front of this text, so a new build is a new worker, which caches the new
// files as one set and drops the old set.
//
// The network comes first, so that a reload after a rebuild shows the new
// build at once; the cache answers only when the network does not.

const CACHE = `starfield-${VERSION}`;

self.addEventListener("install", (event) => {
  // "reload": the set must come from the server, never from a stale HTTP cache.
  const requests = ["./", ...FILES].map((name) => new Request(name, { cache: "reload" }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    fetch(request, { cache: "no-cache" })
      .catch(() => caches.open(CACHE)
        .then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((cached) => cached ?? Response.error())));
});
