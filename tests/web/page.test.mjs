// The page in Debian's Chromium, driven by playwright-core, served from the
// build tree on localhost. Environment: WEB_DIR (the built page) and
// CAPTURE (starfield-capture, the reference for the window's bytes).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { chromium } from "playwright-core";

const WEB_DIR = process.env.WEB_DIR;
const CAPTURE = process.env.CAPTURE;
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

let server;
let base;
let browser;
const problems = [];

before(async () => {
  server = createServer((request, response) => {
    const name = new URL(request.url, "http://localhost").pathname.replace(/^\/$/, "/index.html");
    try {
      const body = readFileSync(join(WEB_DIR, name.replace(/\.\./g, "")));
      response.writeHead(200, { "content-type": TYPES[extname(name)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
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
