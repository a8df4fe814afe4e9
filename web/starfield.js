// The page's front end. The machine is the program, starfield.wasm: it keeps
// the window and the DAC, the text screen, the keyboard buffer and the
// program's order (step_frame), as the emulated PC does on the desktop. This
// script loads it, paces it with requestAnimationFrame, a step per frame as
// a page cannot block; blits the frame it paints as RGBA into the canvas;
// forwards keys and taps; and, once the program has ended, shows the text
// screen it hands over. Keys and taps from before this script ran, which
// index.html keeps, come first.
//
// ?clock=HH:MM:SS.hh fixes the time of day that seeds the run;
// ?frames=N makes a key arrive during frame N (for tests).
//
// Served, this runs as a module and fetches starfield.wasm, and an offline
// worker keeps the page for later visits without a network. Opened from
// disk, the build's starfield-disk.js runs instead: this same text as a
// classic script, with pc.js and the program inside it.

import {
  ENTER_KEYSTROKE, NO_CHARACTER_KEYSTROKE, REFRESH_HZ, SCREEN_HEIGHT, SCREEN_WIDTH,
  TEXT_CELL_BYTES, TEXT_COLUMNS, TEXT_ROWS, WINDOW_BYTES,
} from "./pc.js";

const MAX_CATCH_UP_FRAMES = 8;  // after a stall, frames are dropped, not rushed

const canvas = document.getElementById("screen");
const textElement = document.getElementById("text");
const noteElement = document.getElementById("note");
const params = new URLSearchParams(location.search);

let program;  // the instance's exports, once loaded
let ended = false;
let framesDrawn = 0;

// Keys and taps reach the machine in order; until it has loaded they wait
// here, as keys typed before a program starts wait in the PC's buffer.
const beforeLoad = [];
function toMachine(action) {
  if (program) action();
  else beforeLoad.push(action);
}
const pressKey = (keystroke) => toMachine(() => program.press_key(keystroke));
const pressCtrlBreak = () => toMachine(() => program.ctrl_break());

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
  // The program reads a C string: a NUL in the text would end it early.
  if (bytes.length === 0 || bytes.length > 15 || bytes.includes(0)) return false;
  new Uint8Array(program.memory.buffer, program.clock_text(), 16).set([...bytes, 0]);
  return program.fix_clock() !== 0;
}

// The program's text screen: its rows of characters and the cursor.
function textScreen() {
  const cells = new Uint8Array(program.memory.buffer, program.text_cells(),
                               TEXT_ROWS * TEXT_COLUMNS * TEXT_CELL_BYTES);
  const rows = Array.from({ length: TEXT_ROWS }, (_, r) => {
    const first = r * TEXT_COLUMNS * TEXT_CELL_BYTES;
    return String.fromCharCode(...cells.subarray(first, first + TEXT_COLUMNS * TEXT_CELL_BYTES)
      .filter((_, i) => i % TEXT_CELL_BYTES === 0));
  });
  return { rows, row: program.cursor_row(), column: program.cursor_column() };
}

function showText() {
  const { rows, row, column } = textScreen();
  textElement.replaceChildren();
  rows.forEach((line, r) => {
    if (r === row) {
      const cursor = document.createElement("span");
      cursor.className = "cursor";
      cursor.textContent = "_";
      textElement.append(line.slice(0, column), cursor, line.slice(column + 1));
    } else {
      textElement.append(line);
    }
    if (r < TEXT_ROWS - 1) textElement.append("\n");
  });
  canvas.style.display = "none";
  textElement.style.display = "block";
  fitScreens();
}

const imports = {
  page: {
    time_of_day: () => {
      const now = new Date();
      const hundredths = Math.floor(now.getMilliseconds() / 10);
      return ((now.getHours() << 24) | (now.getMinutes() << 16) | (now.getSeconds() << 8) |
              hundredths) >>> 0;
    },
  },
};

const context = canvas.getContext("2d", { alpha: false });
let image;  // the program's RGBA frame, in its memory

// The canvas in whole device pixels, so that the pixelated scaling stays
// even. index.html's CSS already fits it at 4:3; this only rounds it down,
// which CSS cannot do: it has no length for one device pixel. The text
// screen, once shown, is scaled onto the same rectangle.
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

// The program's next step: true when it drew a frame, false when it ended.
function step() {
  try {
    program.step_frame();
  } catch (trap) {
    // The program's exit ends in a trap: nothing of it runs afterwards.
    if (program.exit_code() < 0) throw trap;
    return false;
  }
  if (++framesDrawn === stopAfterFrames) pressKey(ENTER_KEYSTROKE);
  return true;
}

const stopAfterFrames = params.has("frames") ? Math.max(1, parseInt(params.get("frames"), 10) || 1) : null;
let startTime = null;

function tick(now) {
  if (document.hidden) {
    startTime = null;  // paused: no catching up when the tab comes back
    requestAnimationFrame(tick);
    return;
  }
  if (startTime === null) startTime = now - framesDrawn * 1000 / REFRESH_HZ;
  let due = Math.floor((now - startTime) * REFRESH_HZ / 1000) + 1;
  if (due - framesDrawn > MAX_CATCH_UP_FRAMES) {
    startTime = now - framesDrawn * 1000 / REFRESH_HZ;
    due = framesDrawn + 1;
  }
  while (framesDrawn < due) {
    if (!step()) {
      ended = true;
      showText();
      return;
    }
  }
  program.frame_rgba();
  context.putImageData(image, 0, 0);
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
    const character = e.key.length === 1 ? e.key.charCodeAt(0) & 0xff : 0;
    pressKey(character || NO_CHARACTER_KEYSTROKE);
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
fitScreens();

// For tests and tools: the machine's state as the page sees it.
window.starfield = {
  get state() { return ended ? "ended" : program ? "running" : "loading"; },
  get frames() { return framesDrawn; },
  get exitCode() { return ended ? program.exit_code() : null; },
  windowBytes: () => Array.from(new Uint8Array(program.memory.buffer, program.video_memory(), WINDOW_BYTES)),
  textRows: () => textScreen().rows.map((r) => r.trimEnd()),
  cursor: () => { const { row, column } = textScreen(); return [row, column]; },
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
// Switched on before anything reaches it: 80 x 25 text, the default palette.
program.power_on();
// The program allocates nothing, so its memory never grows: the view stays.
image = new ImageData(new Uint8ClampedArray(program.memory.buffer, program.frame_rgba(),
                                            SCREEN_WIDTH * SCREEN_HEIGHT * 4), SCREEN_WIDTH);
if (params.has("clock") && !fixClock(params.get("clock"))) {
  note(`?clock=${quotedClock(params.get("clock"))} is not a time of day (HH:MM:SS.hh): ignored, ` +
       "the clock is real.");
}
for (const action of beforeLoad.splice(0)) action();
canvas.focus();
requestAnimationFrame(tick);
