// The page in Debian's Chromium, driven by playwright-core, served from the
// build tree on localhost. Environment: WEB_DIR (the built page), CAPTURE
// (starfield-capture, the reference for the window's bytes) and CMAKE (to
// run the page's last build step again on a copy).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import {
  appendFileSync, cpSync, mkdtempSync, readFileSync, renameSync, rmSync, statSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const WEB_DIR = process.env.WEB_DIR;
const CAPTURE = process.env.CAPTURE;
const CMAKE = process.env.CMAKE ?? "cmake";
const FINISH_PAGE = fileURLToPath(new URL("../../web/finish_page.cmake", import.meta.url));
const TYPES = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json", ".png": "image/png",
};

let base;
let browser;
const servers = [];
const problems = [];

// A folder on localhost; `site.down = true` drops every connection, as a
// machine with no network would see it; `site.hold(path)` keeps that file's
// answers back, as a slow network would, until the function it returns is
// called.
async function serve(root) {
  const held = new Map();
  const site = {
    down: false,
    hold(path) {
      let release;
      held.set(path, new Promise((resolve) => { release = resolve; }));
      return () => { held.delete(path); release(); };
    },
  };
  const server = createServer(async (request, response) => {
    if (site.down) {
      request.socket.destroy();
      return;
    }
    const name = new URL(request.url, "http://localhost").pathname.replace(/^\/$/, "/index.html");
    await held.get(name);
    try {
      const body = readFileSync(join(root, name.replace(/\.\./g, "")));
      response.writeHead(200, { "content-type": TYPES[extname(name)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  servers.push(server);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  site.base = `http://127.0.0.1:${server.address().port}/`;
  return site;
}

before(async () => {
  base = (await serve(WEB_DIR)).base;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  for (const server of servers) server.close();
  if (heldDiskCopy.dir) rmSync(heldDiskCopy.dir, { recursive: true });
});

async function open(query, viewport = { width: 1024, height: 768 }) {
  const page = await browser.newPage({ viewport });
  page.on("console", (m) => m.type() === "error" && problems.push(m.text()));
  page.on("pageerror", (e) => problems.push(String(e)));
  await page.goto(base + query);
  await page.waitForFunction(() => window.starfield && window.starfield.state !== "loading");
  return page;
}

function captureWindow(clock, frames) {
  const dir = mkdtempSync(join(tmpdir(), "starfield-web-"));
  try {
    const raw = join(dir, "frame.raw");
    const r = spawnSync(CAPTURE, ["--clock", clock, "--frames", String(frames), "--raw", raw]);
    assert.equal(r.status, 0, String(r.stderr));
    return [...readFileSync(raw).subarray(0, 65536)];
  } finally {
    rmSync(dir, { recursive: true });
  }
}

test("the window after N frames is byte for byte the capture tool's", async () => {
  for (const frames of [1, 50, 300]) {
    const page = await open(`?clock=12:34:56.78&frames=${frames}`);
    await page.waitForFunction(() => window.starfield.state === "ended", null, { timeout: 30000 });
    assert.equal(await page.evaluate(() => window.starfield.frames), frames);
    const bytes = await page.evaluate(() => window.starfield.windowBytes());
    assert.deepEqual(bytes, captureWindow("12:34:56.78", frames), `after ${frames} frames`);
    await page.close();
  }
});

test("a screenshot mid-run shows the logo and stars at 4:3", async () => {
  const page = await open("?clock=01:02:03.04", { width: 1000, height: 700 });
  await page.waitForFunction(() => window.starfield.frames > 70);
  const box = await page.locator("#screen").boundingBox();
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${box.width} x ${box.height}`);
  const png = await page.screenshot({ clip: box });
  const { width, height, rgb } = decode(png);
  const at = (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)];
  const sx = width / 320, sy = height / 200;
  const bar = [44, 48, 60].map((v) => (v << 2) | (v >> 4));  // the logo's bar: shade 6
  let matching = 0, samples = 0;
  for (let c = 10; c <= 130; c += 4, ++samples) {
    const colour = at(Math.floor((81 + c + 0.5) * sx), Math.floor(100.5 * sy));
    if (colour.every((v, i) => Math.abs(v - bar[i]) <= 12)) ++matching;
  }
  assert.ok(matching > samples * 0.75, `${matching} of ${samples} bar samples`);
  let stars = 0;
  for (let y = 0; y < height; y += 2)
    for (let x = 0; x < width; x += 2) {
      const inLogo = x >= 81 * sx && x < 222 * sx && y >= 70 * sy && y < 108 * sy;
      if (!inLogo && at(x, y).reduce((a, b) => a + b) > 60) ++stars;
    }
  assert.ok(stars > 20, `${stars} star pixels`);
  await page.close();
});

test("a key ends the run and the text screen shows the credit line", async () => {
  const page = await open("");
  await page.waitForFunction(() => window.starfield.frames > 5);
  await page.keyboard.press("Shift");  // a modifier alone is no key
  assert.equal(await page.evaluate(() => window.starfield.state), "running");
  await page.keyboard.press("q");
  await page.waitForFunction(() => window.starfield.state === "ended");
  assert.equal(await page.evaluate(() => window.starfield.exitCode), 0);
  const rows = await page.evaluate(() => window.starfield.textRows());
  assert.equal(rows[0], "Coded by Orvalix");
  assert.deepEqual(rows.slice(1).filter((r) => r), []);
  assert.deepEqual(await page.evaluate(() => window.starfield.cursor()), [1, 0]);
  assert.equal(await page.locator("#screen").isVisible(), false);
  assert.match(await page.locator("#text").innerText(), /^Coded by Orvalix *\n_/);
  await page.close();
});

test("Ctrl+Break ends the run with ^C and status 255", async () => {
  const page = await open("");
  await page.waitForFunction(() => window.starfield.frames > 5);
  await page.keyboard.press("Control+Pause");
  await page.waitForFunction(() => window.starfield.state === "ended");
  assert.equal(await page.evaluate(() => window.starfield.exitCode), 255);
  const rows = await page.evaluate(() => window.starfield.textRows());
  assert.deepEqual(rows.slice(0, 2), ["Coded by Orvalix", "^C"]);
  await page.close();
});

test("a tap on the picture is a keystroke: the run ends with the credit line", async () => {
  const context = await browser.newContext({ hasTouch: true, viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(String(e)));
  await page.goto(base);
  await page.waitForFunction(() => window.starfield.frames > 5);
  await page.tap("#screen");
  await page.waitForFunction(() => window.starfield.state === "ended");
  assert.equal(await page.evaluate(() => window.starfield.exitCode), 0);
  assert.equal((await page.evaluate(() => window.starfield.textRows()))[0], "Coded by Orvalix");
  await context.close();
});

test("keys pressed before the program has loaded wait in the buffer", async () => {
  for (const key of ["q", "Control+Pause"]) {
    const page = await browser.newPage();
    page.on("pageerror", (e) => problems.push(String(e)));
    let release;
    const loaded = new Promise((resolve) => { release = resolve; });
    await page.route("**/starfield.wasm", async (route) => { await loaded; await route.continue(); });
    await page.goto(base);
    await page.waitForFunction(() => window.starfield?.state === "loading");
    await page.keyboard.press(key);
    release();
    await page.waitForFunction(() => window.starfield.state === "ended");
    assert.equal(await page.evaluate(() => window.starfield.frames), 1, key);
    await page.close();
  }
});

// A copy of the built page whose starfield-disk.js is a stand-in: it loads
// the page's own script (renamed) only once the test calls
// window.releaseScript(), as a slow disk would. Made once.
function heldDiskCopy() {
  if (heldDiskCopy.dir) return heldDiskCopy.dir;
  const dir = mkdtempSync(join(tmpdir(), "starfield-web-held-"));
  cpSync(WEB_DIR, dir, { recursive: true });
  renameSync(join(dir, "starfield-disk.js"), join(dir, "starfield-disk-held.js"));
  writeFileSync(join(dir, "starfield-disk.js"), `window.releaseScript = () => {
  const script = document.createElement("script");
  script.src = "starfield-disk-held.js";
  document.body.append(script);
};
`);
  return (heldDiskCopy.dir = dir);
}

// A page in `context` whose errors go to `errors`.
async function pageWithErrors(context, errors) {
  const page = await context.newPage();
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  page.on("pageerror", (e) => errors.push(String(e)));
  return page;
}

// The page with its script held back, opened as far as DOMContentLoaded:
// the page and the function that lets the script come. Everything up to the
// script, its loader included, is the page's own.
const HELD_SCRIPT_WAYS = [
  {
    way: "served, a fresh browser, starfield.js held by a route",
    async open(context, errors) {
      const page = await pageWithErrors(context, errors);
      let release;
      const released = new Promise((resolve) => { release = resolve; });
      await page.route("**/starfield.js", async (route) => { await released; await route.continue(); });
      await page.goto(base, { waitUntil: "domcontentloaded" });
      return { page, release };
    },
  },
  {
    // A route sees nothing the worker answers, so the server holds the
    // script: the worker asks the network first.
    way: "served by the offline worker, starfield.js held by the server",
    async open(context, errors) {
      const site = await serve(WEB_DIR);
      const page = await pageWithErrors(context, errors);
      await page.goto(site.base);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      const release = site.hold("/starfield.js");
      await page.goto(site.base, { waitUntil: "domcontentloaded" });
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), "worker in charge");
      return { page, release };
    },
  },
  {
    way: "from disk, starfield-disk.js held by a stand-in in a copy of the folder",
    async open(context, errors) {
      const page = await pageWithErrors(context, errors);
      await page.goto(`file://${join(heldDiskCopy(), "index.html")}`, { waitUntil: "domcontentloaded" });
      const release = async () => {
        await page.waitForFunction(() => window.releaseScript);
        await page.evaluate(() => window.releaseScript());
      };
      return { page, release };
    },
  },
];

test("a key, Ctrl+Pause or a tap before the page's script runs waits in the buffer: the run ends after frame 1, status 0", async () => {
  const inputs = [
    { input: "a key", give: (page) => page.keyboard.press("a") },
    // Before the program takes the Ctrl-Break vector: a zero keystroke only.
    { input: "Ctrl+Pause", give: (page) => page.keyboard.press("Control+Pause") },
    { input: "a tap", give: (page) => page.tap("#screen") },
  ];
  const failures = [];
  for (const { way, open: openHeld } of HELD_SCRIPT_WAYS) {
    for (const { input, give } of inputs) {
      const what = `${input}, ${way}`;
      const errors = [];
      const context = await browser.newContext({ hasTouch: true });
      const { page, release } = await openHeld(context, errors);
      assert.equal(await page.evaluate(() => typeof window.starfield), "undefined", `${what}: script held`);
      await give(page);
      assert.equal(await page.evaluate(() => typeof window.starfield), "undefined", `${what}: still held`);
      await release();
      await page.waitForFunction(() => window.starfield?.state === "ended" || window.starfield?.frames > 30,
                                 null, { timeout: 30000 });
      const seen = await page.evaluate(() => ({
        state: window.starfield.state, frames: window.starfield.frames,
        exitCode: window.starfield.exitCode, rows: window.starfield.textRows().filter((r) => r),
      }));
      const wanted = { state: "ended", frames: 1, exitCode: 0, rows: ["Coded by Orvalix"] };
      if (JSON.stringify(seen) !== JSON.stringify(wanted)) failures.push(`${what}: ${JSON.stringify(seen)}`);
      if (errors.length) failures.push(`${what}: errors ${JSON.stringify(errors)}`);
      await context.close();
    }
  }
  assert.deepEqual(failures, []);
});

test("the text screen fits the viewport as the PC's 4:3 screen, the credit line in view", async () => {
  const cases = [
    { width: 360, height: 640, phone: true },
    { width: 412, height: 915, phone: true },
    { width: 844, height: 390, phone: true },
    { width: 1920, height: 1080, phone: false },
  ];
  const failures = [];
  for (const { width, height, phone } of cases) {
    const what = `${width} x ${height}${phone ? ", a phone" : ""}`;
    const context = await browser.newContext({
      viewport: { width, height }, hasTouch: phone, isMobile: phone, deviceScaleFactor: phone ? 2.625 : 1,
    });
    const page = await context.newPage();
    watch(page);
    await page.goto(base);
    await page.waitForFunction(() => window.starfield?.frames > 2, null, { timeout: 30000 });
    if (phone) await page.tap("#screen");
    else await page.keyboard.press("q");
    await page.waitForFunction(() => window.starfield.state === "ended");
    const { view, letters } = await page.evaluate(() => {
      const credit = "Coded by Orvalix";
      const walker = document.createTreeWalker(document.getElementById("text"), NodeFilter.SHOW_TEXT);
      let node;
      while ((node = walker.nextNode()) && !node.data.includes(credit));
      const at = node.data.indexOf(credit);
      return {
        view: { width: innerWidth, height: innerHeight },
        letters: Array.from(credit, (letter, i) => {
          const range = document.createRange();
          range.setStart(node, at + i);
          range.setEnd(node, at + i + 1);
          const { left, top, right, bottom } = range.getClientRects()[0];
          return { letter, left, top, right, bottom };
        }),
      };
    });
    const outside = letters.filter((l) => l.left < 0 || l.top < 0 || l.right > view.width || l.bottom > view.height);
    if (outside.length) {
      const where = outside.map((l) => `"${l.letter}" at x ${Math.round(l.left)}…${Math.round(l.right)}`);
      failures.push(`${what}: outside the viewport: ${where.join(", ")}`);
    }
    // The screen as the picture is: 4:3, as large as fits, centred; the
    // credit line is the first of its 25 rows, 16 of its 80 columns.
    const screenWidth = Math.min(view.width, view.height * 4 / 3);
    const screenHeight = screenWidth * 3 / 4;
    const screenLeft = (view.width - screenWidth) / 2, screenTop = (view.height - screenHeight) / 2;
    const line = {
      left: letters[0].left, right: letters.at(-1).right,
      top: Math.min(...letters.map((l) => l.top)), bottom: Math.max(...letters.map((l) => l.bottom)),
    };
    if (Math.abs(line.left - screenLeft) > 2 ||
        Math.abs((line.right - line.left) / (screenWidth * 16 / 80) - 1) >= 0.03 ||
        line.top < screenTop - 2 || line.bottom > screenTop + screenHeight / 25 + 2) {
      failures.push(`${what}: the line at ${JSON.stringify(line)}, not in the first row of the screen, ` +
                    `${screenWidth} x ${screenHeight} at ${screenLeft}, ${screenTop}`);
    }
    await context.close();
  }
  assert.deepEqual(failures, []);
});

// A key ends the run: the program's exit and the credit line.
async function endWithKey(page) {
  await page.waitForFunction(() => window.starfield?.frames > 5, null, { timeout: 30000 });
  await page.keyboard.press("q");
  await page.waitForFunction(() => window.starfield.state === "ended");
  assert.equal(await page.evaluate(() => window.starfield.exitCode), 0);
  assert.equal((await page.evaluate(() => window.starfield.textRows()))[0], "Coded by Orvalix");
}

function watch(page) {
  page.on("console", (m) => m.type() === "error" && problems.push(`${page.url()}: ${m.text()}`));
  page.on("pageerror", (e) => problems.push(`${page.url()}: ${e}`));
}

// Once the offline worker has cached its set: the cache's names.
async function cachedOffline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  return page.evaluate(() => caches.keys());
}

// Until the new worker has taken over: activated, with its own set the only
// one left. Polled from here, as waitForFunction takes a pending promise for
// a true answer.
async function workerInCharge(page, cache) {
  const state = () => page.evaluate(async () => ({
    caches: await caches.keys(),
    worker: (await navigator.serviceWorker.getRegistration())?.active?.state,
  }));
  const want = JSON.stringify({ caches: [cache], worker: "activated" });
  const deadline = Date.now() + 30000;
  let seen;
  while ((seen = JSON.stringify(await state())) !== want) {
    assert.ok(Date.now() < deadline, `the new worker in charge: wanted ${want}, seen ${seen}`);
    await page.waitForTimeout(100);
  }
}

function workerVersion(dir) {
  return readFileSync(join(dir, "offline_worker.js"), "latin1").match(/const VERSION = "(\w+)"/)[1];
}

// The files the build hands to its last step: the worker's list but the
// step's own output.
function builtFiles(dir) {
  const worker = readFileSync(join(dir, "offline_worker.js"), "latin1");
  return JSON.parse(worker.match(/const FILES = (\[.*\]);/)[1]).filter((f) => f !== "starfield-disk.js");
}

test("after one visit the page starts with no network, and a key ends it", async () => {
  const site = await serve(WEB_DIR);
  const context = await browser.newContext();
  const page = await context.newPage();
  watch(page);
  await page.goto(site.base + "?clock=12:34:56.78");
  assert.deepEqual(await cachedOffline(page), [`starfield-${workerVersion(WEB_DIR)}`]);
  await context.setOffline(true);
  site.down = true;  // as well: the worker's own fetches must fail too
  await page.reload();
  await endWithKey(page);
  await context.close();
});

test("Chromium finds the page installable, with the build's 192 and 512 px icons", async () => {
  // Chromium installs nothing from an incognito profile: this one is on disk.
  const profile = mkdtempSync(join(tmpdir(), "starfield-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-sync"],
  });
  try {
    const page = await context.newPage();
    watch(page);
    await page.goto(base);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true });
  }
  const manifest = JSON.parse(readFileSync(join(WEB_DIR, "manifest.webmanifest"), "utf8"));
  for (const icon of manifest.icons) {
    const png = readFileSync(join(WEB_DIR, icon.src));
    const size = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;  // IHDR
    assert.equal(size, icon.sizes, icon.src);
  }
  assert.deepEqual(manifest.icons.map((i) => i.sizes).sort(), ["192x192", "512x512"]);
});

test("after a rebuild that changes the program, a reload serves the new one, online and off", async () => {
  const dir = mkdtempSync(join(tmpdir(), "starfield-web-"));
  try {
    cpSync(WEB_DIR, dir, { recursive: true });
    const site = await serve(dir);
    const context = await browser.newContext();
    const page = await context.newPage();
    watch(page);
    await page.goto(site.base);
    const before = workerVersion(dir);
    assert.deepEqual(await cachedOffline(page), [`starfield-${before}`]);

    // A new build: the same program with one more custom section, then the
    // page's last build step again.
    const name = Buffer.from("rebuilt");
    appendFileSync(join(dir, "starfield.wasm"), Buffer.from([0, name.length + 2, name.length, ...name, 1]));
    const wasmBytes = statSync(join(dir, "starfield.wasm")).size;
    const r = spawnSync(CMAKE, [`-DWEB_DIR=${dir}`, `-DFILES=${builtFiles(dir)}`, "-P", FINISH_PAGE]);
    assert.equal(r.status, 0, String(r.stderr));
    const rebuilt = workerVersion(dir);
    assert.notEqual(rebuilt, before);

    const served = async () => {
      const response = page.waitForResponse((res) => res.url().endsWith("/starfield.wasm"));
      await page.reload();
      return (await (await response).body()).length;
    };
    assert.equal(await served(), wasmBytes, "online, at once");
    await workerInCharge(page, `starfield-${rebuilt}`);
    await context.setOffline(true);
    site.down = true;
    assert.equal(await served(), wasmBytes, "offline, from the new worker's cache");
    await endWithKey(page);
    await context.close();
  } finally {
    rmSync(dir, { recursive: true });
  }
});

test("opened from disk the page runs the same frames, says how to serve it, and a key ends it", async () => {
  const page = await browser.newPage();
  watch(page);
  await page.goto(`file://${join(WEB_DIR, "index.html")}?clock=12:34:56.78&frames=50`);
  await page.waitForFunction(() => window.starfield?.state === "ended", null, { timeout: 30000 });
  assert.deepEqual(await page.evaluate(() => window.starfield.windowBytes()),
                   captureWindow("12:34:56.78", 50));
  await page.goto(`file://${join(WEB_DIR, "index.html")}`);
  const note = await page.locator("#note").innerText();
  assert.ok(note.includes(`python3 -m http.server -d '${WEB_DIR}' 8000`), note);
  await endWithKey(page);
  await page.close();
});

test("opened from disk, the note on serving the page fades after some seconds while the run goes on", async () => {
  const page = await browser.newPage();
  watch(page);
  await page.goto(`file://${join(WEB_DIR, "index.html")}`);
  await page.waitForFunction(() => window.starfield?.frames > 2, null, { timeout: 30000 });
  const opacity = () => Number(getComputedStyle(document.querySelector("#note > *")).opacity);
  assert.ok(await page.evaluate(opacity) > 0.5, "shown at first");
  await page.waitForFunction(`(${opacity})() === 0`, null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.starfield.state), "running");
  await endWithKey(page);
  await page.close();
});

test("a ?clock= that is no time is ignored with one line that says so, quoted and cut to fit", async () => {
  const cases = [
    { clock: "25:00:00.00", line: /\?clock="25:00:00\.00" is not a time of day .*ignored/ },
    { clock: "abc", line: /\?clock="abc" is not a time of day .*ignored/ },
    { clock: "", line: /\?clock="" is not a time of day .*ignored/ },
    // Refused as starfield-capture refuses it; the quotes show the space.
    { clock: "12:34:56.78 ", line: /\?clock="12:34:56\.78 " is not a time of day .*ignored/ },
    // A NUL does not end the text early, as the program's C string would.
    { clock: "12:34:56.78\0x", line: /\?clock="12:34:56\.78\\u0000x" is not a time of day .*ignored/ },
    { clock: "9".repeat(5000), line: /\?clock="9{24}"… \(5000 characters\) is not a time of day .*ignored/ },
    { clock: "12:34:56.78", line: /^$/ },
  ];
  const failures = [];
  for (const { clock, line } of cases) {
    const what = `?clock=${clock.length > 40 ? `${clock.slice(0, 40)}… (${clock.length})` : clock}`;
    const page = await open(`?clock=${encodeURIComponent(clock)}`);
    await page.waitForFunction(() => window.starfield.frames > 2);
    const note = await page.locator("#note").innerText();
    const lines = note.split("\n").filter((l) => l).length;
    if (!line.test(note) || lines !== (line.source === "^$" ? 0 : 1)) {
      failures.push(`${what}: the note ${JSON.stringify(note.length > 200 ? `${note.slice(0, 200)}…` : note)}`);
    }
    const { view, rects } = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById("note"));
      return {
        view: { width: innerWidth, height: innerHeight },
        rects: Array.from(range.getClientRects(), ({ left, top, right, bottom }) => ({ left, top, right, bottom })),
      };
    });
    const outside = rects.filter((r) => r.left < 0 || r.top < 0 || r.right > view.width || r.bottom > view.height);
    if (outside.length) failures.push(`${what}: the note outside ${JSON.stringify(view)}: ${JSON.stringify(outside)}`);
    await page.close();
  }
  assert.deepEqual(failures, []);
});

test("no console errors", () => {
  assert.deepEqual(problems, []);
});

// PNG to rgb24 through ImageMagick, which the test set-up installs.
function decode(png) {
  const r = spawnSync("convert", ["png:-", "-depth", "8", "ppm:-"], { input: png, maxBuffer: 1 << 28 });
  assert.equal(r.status, 0, String(r.stderr));
  const header = r.stdout.subarray(0, 64).toString("latin1").split(/\s+/);
  const width = Number(header[1]), height = Number(header[2]);
  return { width, height, rgb: r.stdout.subarray(r.stdout.length - width * height * 3) };
}
