// The page as the PC: the canvas is mode 13h, the <pre> the text screen, the
// page's own keyboard buffer and clock. The program runs in starfield.wasm;
// a page cannot block, so this drives it one frame at a time, in the order
// the program itself keeps: start, frames until a key waits, stop. Keys and
// taps from before this script ran, which index.html keeps, go into the
// keyboard buffer first.
//
// ?clock=HH:MM:SS.hh fixes the time of day that seeds the run;
// ?frames=N makes a key arrive during frame N (for tests).
//
// Served, this runs as a module and fetches starfield.wasm, and an offline
// worker keeps the page for later visits without a network. Opened from
// disk, the build's starfield-disk.js runs instead: this same text as a
// classic script, with pc.js and the program inside it.

import {
  CTRL_BREAK_KEYSTROKE, DAC_BYTES, ENTER_KEYSTROKE, KEYBOARD_BUFFER_CAPACITY, REFRESH_HZ,
  SCREEN_HEIGHT, SCREEN_WIDTH, TEXT_COLUMNS, TEXT_ROWS, WINDOW_BYTES,
} from "./pc.js";

const FRAMES_PER_SECOND = REFRESH_HZ;  // one frame per VGA refresh
const MAX_CATCH_UP_FRAMES = 8;         // after a stall, frames are dropped, not rushed
const VISIBLE_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

const canvas = document.getElementById("screen");
const textElement = document.getElementById("text");
const noteElement = document.getElementById("note");
const params = new URLSearchParams(location.search);

// The BIOS keyboard buffer: words, oldest first; a full buffer drops keys.
const keyboard = [];
function pressKey(word) {
  if (keyboard.length < KEYBOARD_BUFFER_CAPACITY) keyboard.push(word);
}

// Ctrl-Break as the keyboard BIOS raises it: empty the buffer, interrupt 1Bh
// (the program's handler, once it has loaded and hooked it), a zero keystroke.
function pressCtrlBreak() {
  keyboard.length = 0;
  program?.ctrl_break();
  pressKey(CTRL_BREAK_KEYSTROKE);
}

// One line under the picture, for what the page cannot do as asked; it
// fades after a while (index.html).
function note(line) {
  const item = document.createElement("div");
  item.textContent = line;
  noteElement.append(item);
}

// ?clock= as a note shows it: in JSON's quotes, so that spaces and control
// characters show, and cut after CLOCK_SHOWN_CHARACTERS with the length.
const CLOCK_SHOWN_CHARACTERS = 24;  // twice a time of day, HH:MM:SS.hh
function quotedClock(text) {
  const characters = Array.from(text);
  if (characters.length <= CLOCK_SHOWN_CHARACTERS) return JSON.stringify(text);
  const shown = characters.slice(0, CLOCK_SHOWN_CHARACTERS).join("");
  return `${JSON.stringify(shown)}… (${characters.length} characters)`;
}

// ?clock= goes to the program, which reads it as starfield-capture reads
// --clock; without one, or with one that is no time, the clock is real.
// Returns whether the clock is now fixed.
function fixClock(text) {
  const bytes = new TextEncoder().encode(text ?? "");
  if (bytes.length === 0 || bytes.length > 15) return false;
  new Uint8Array(program.memory.buffer, program.clock_text(), 16).set([...bytes, 0]);
  return program.fix_clock() !== 0;
}

// 80 x 25 cells of text, a cursor, CR and LF, scrolling at the bottom.
const text = {
  rows: [],
  row: 0,
  column: 0,
  clear() {
    this.rows = Array.from({ length: TEXT_ROWS }, () => " ".repeat(TEXT_COLUMNS));
    this.row = this.column = 0;
  },
  put(ch) {
    if (ch === "\r") { this.column = 0; return; }
    if (ch !== "\n") {
      const line = this.rows[this.row];
      this.rows[this.row] = line.slice(0, this.column) + ch + line.slice(this.column + 1);
      if (++this.column < TEXT_COLUMNS) return;
      this.column = 0;
    }
    if (++this.row < TEXT_ROWS) return;
    this.rows.shift();
    this.rows.push(" ".repeat(TEXT_COLUMNS));
    this.row = TEXT_ROWS - 1;
  },
  render() {
    textElement.replaceChildren();
    this.rows.forEach((line, r) => {
      if (r === this.row) {
        textElement.append(line.slice(0, this.column));
        const cursor = document.createElement("span");
        cursor.className = "cursor";
        cursor.textContent = "_";
        textElement.append(cursor, line.slice(this.column + 1));
      } else {
        textElement.append(line);
      }
      if (r < TEXT_ROWS - 1) textElement.append("\n");
    });
  },
};
text.clear();

let program;         // the instance's exports
let exitCode = null;
let framesDrawn = 0;
let ended = false;

const imports = {
  page: {
    key_waiting: () => (keyboard.length > 0 ? 1 : 0),
    flush_keyboard: () => { keyboard.length = 0; },
    text_mode: () => text.clear(),
    write_text: (pointer, length) => {
      const bytes = new Uint8Array(program.memory.buffer, pointer, length);
      for (const b of bytes) text.put(String.fromCharCode(b));
    },
    time_of_day: () => {
      const now = new Date();
      const hundredths = Math.floor(now.getMilliseconds() / 10);
      return ((now.getHours() << 24) | (now.getMinutes() << 16) | (now.getSeconds() << 8) |
              hundredths) >>> 0;
    },
    exit: (code) => { exitCode = code; },
  },
};

const context = canvas.getContext("2d", { alpha: false });
const image = context.createImageData(SCREEN_WIDTH, SCREEN_HEIGHT);
const pixels = new Uint32Array(image.data.buffer);
const palette = new Uint32Array(DAC_BYTES / 3);

function present() {
  const memory = program.memory.buffer;
  const window = new Uint8Array(memory, program.video_memory(), VISIBLE_BYTES);
  const dac = new Uint8Array(memory, program.dac(), DAC_BYTES);
  for (let i = 0; i < palette.length; ++i) {
    const [r, g, b] = [dac[i * 3], dac[i * 3 + 1], dac[i * 3 + 2]].map((v) => (v << 2) | (v >> 4));
    palette[i] = 0xff000000 | (b << 16) | (g << 8) | r;  // RGBA bytes, little-endian
  }
  for (let i = 0; i < VISIBLE_BYTES; ++i) pixels[i] = palette[window[i]];
  context.putImageData(image, 0, 0);
}

// The picture 4:3 in the viewport, in whole device pixels, so the pixelated
// scaling stays even; the text screen, once shown, on the same rectangle.
function fitScreens() {
  const ratio = window.devicePixelRatio || 1;
  let width = Math.floor(innerWidth * ratio);
  let height = Math.floor(innerHeight * ratio);
  if (width * 3 > height * 4) width = Math.floor(height * 4 / 3); else height = Math.floor(width * 3 / 4);
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${height / ratio}px`;
  // Its own layout box, which the transform leaves alone; 0 while hidden.
  if (textElement.offsetWidth > 0) {
    textElement.style.setProperty("--scale-x", String(width / ratio / textElement.offsetWidth));
    textElement.style.setProperty("--scale-y", String(height / ratio / textElement.offsetHeight));
  }
}

function finish() {
  ended = true;
  try {
    program.stop();
  } catch (trap) {
    // The program's exit ends in a trap: nothing of it runs afterwards.
    if (exitCode === null) throw trap;
  }
  canvas.style.display = "none";
  text.render();
  textElement.style.display = "block";
  fitScreens();
}

// Whether a frame ended with a key waiting: then the program shuts down.
function runFrame() {
  ++framesDrawn;
  if (framesDrawn === stopAfterFrames) pressKey(ENTER_KEYSTROKE);
  return program.frame() !== 0;
}

const stopAfterFrames = params.has("frames") ? Math.max(1, parseInt(params.get("frames"), 10) || 1) : null;
let startTime = null;

function tick(now) {
  if (ended) return;
  if (document.hidden) {
    startTime = null;  // paused: no catching up when the tab comes back
    requestAnimationFrame(tick);
    return;
  }
  if (startTime === null) startTime = now - framesDrawn * 1000 / FRAMES_PER_SECOND;
  let due = Math.floor((now - startTime) * FRAMES_PER_SECOND / 1000) + 1;
  if (due - framesDrawn > MAX_CATCH_UP_FRAMES) {
    startTime = now - framesDrawn * 1000 / FRAMES_PER_SECOND;
    due = framesDrawn + 1;
  }
  while (framesDrawn < due) {
    if (runFrame()) {
      present();
      finish();
      return;
    }
  }
  present();
  requestAnimationFrame(tick);
}

// Browser and system shortcuts stay theirs: function keys and anything with
// Ctrl, Alt or Meta, except Ctrl+Break (Ctrl+Pause).
function isShortcut(e) {
  return /^F\d+$/.test(e.key) || e.altKey || e.metaKey || (e.ctrlKey && !isCtrlBreak(e));
}
function isCtrlBreak(e) {
  return e.ctrlKey && (e.key === "Pause" || e.key === "Cancel");
}
const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock", "NumLock",
                           "ScrollLock", "OS", "Hyper", "Super"]);

function keyDown(e) {
  if (ended || e.repeat || MODIFIERS.has(e.key) || isShortcut(e)) return;
  e.preventDefault();
  if (isCtrlBreak(e)) {
    pressCtrlBreak();
  } else {
    pressKey(e.key.length === 1 ? e.key.charCodeAt(0) & 0xff || 0x0100 : 0x0100);
  }
}
// A phone or tablet has no keyboard: a tap on the picture is the keystroke.
// A mouse click only gives the canvas the focus.
function pointerDown(e) {
  if (e.pointerType === "mouse") canvas.focus();
  else if (!ended) pressKey(ENTER_KEYSTROKE);
}
window.addEventListener("keydown", keyDown);
canvas.addEventListener("pointerdown", pointerDown);
// What was typed or tapped before this script ran, as if it came now: as on
// the PC before the program starts, keys wait in the buffer, and Ctrl+Pause,
// with no program to take Ctrl-Break yet, leaves only its zero keystroke.
for (const e of window.earlyInput?.take() ?? []) {
  if (e.type === "keydown") keyDown(e);
  else if (e.target === canvas) pointerDown(e);
}
// As Alt+Enter on the desktop: fullscreen on and off, not a keystroke.
canvas.addEventListener("dblclick", () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen?.().catch(() => {});
});
window.addEventListener("resize", fitScreens);

// For tests and tools: the machine's state as the page sees it.
window.starfield = {
  get state() { return ended ? "ended" : program ? "running" : "loading"; },
  get frames() { return framesDrawn; },
  get exitCode() { return exitCode; },
  windowBytes: () => Array.from(new Uint8Array(program.memory.buffer, program.video_memory(), WINDOW_BYTES)),
  textRows: () => text.rows.map((r) => r.trimEnd()),
  cursor: () => [text.row, text.column],
};

if (location.protocol === "file:") {
  // The folder the page was opened from, as the shell wants it.
  const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")) || "/";
  note("Opened from disk, the page runs but cannot be installed or kept for offline use; " +
       `to have that, serve it: python3 -m http.server -d '${folder}' 8000 ` +
       "and open http://localhost:8000/");
} else if ("serviceWorker" in navigator) {
  // A new build is a new worker: ask on every visit, not only when the
  // browser gets round to it, so that the cached set follows the build.
  navigator.serviceWorker.register("offline_worker.js")
    .then((registration) => registration.update())
    .catch(() => {});  // offline, or no storage: the page runs all the same
}

// starfield-disk.js defines EMBEDDED_PROGRAM_HEX: from disk, no fetch is allowed.
const { instance } = typeof EMBEDDED_PROGRAM_HEX === "undefined"
  ? await WebAssembly.instantiateStreaming(fetch("starfield.wasm"), imports)
  : await WebAssembly.instantiate(
      Uint8Array.from(EMBEDDED_PROGRAM_HEX.match(/../g), (h) => parseInt(h, 16)), imports);
program = instance.exports;
if (params.has("clock") && !fixClock(params.get("clock"))) {
  note(`?clock=${quotedClock(params.get("clock"))} is not a time of day (HH:MM:SS.hh): ignored, ` +
       "the clock is real.");
}
fitScreens();
canvas.focus();
program.start();
present();
requestAnimationFrame(tick);
