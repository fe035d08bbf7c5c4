// The page's test rig: the built page served on 127.0.0.1, Debian's headless
// Chromium driven by puppeteer-core, the page's clocks on Chromium's virtual
// time (it moves only while the page waits, as velm-record's simulated clock
// does), the canvas read back as the screen's colour numbers, and velm-record
// run on the same tail for comparison.
//
// VELM_WEB_DIR is the built page (build-web), VELM_BIN_DIR the native
// release build (velm-record); VELM_CHROMIUM names the browser when it is
// neither chromium-headless-shell nor chromium.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { PNG } from "pngjs";
import { serveFolder } from "../../../scripts/serve_web.mjs";

const root = resolve(fileURLToPath(import.meta.url), "../../../..");
export const webDir = process.env.VELM_WEB_DIR ?? join(root, "build-web");
export const binDir = process.env.VELM_BIN_DIR ?? join(root, "build");

// The screen's 16 colours as 0xRRGGBB (console/screen/palette.h).
export const kPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
export const kWidth = 640;
export const kHeight = 350;

export function browserPath() {
  const candidates = [process.env.VELM_CHROMIUM, "/usr/bin/chromium-headless-shell", "/usr/bin/chromium"];
  const found = candidates.find((p) => p && existsSync(p));
  if (!found) throw new Error("no headless Chromium: scripts/install-deps.sh --test installs it");
  return found;
}

// The browser's environment: nothing of the desktop the tests run from (no
// display, no sound server, a runtime folder of its own, a session bus
// address that leads nowhere, so that none is started for it either), so
// that a run on a desktop reaches none of the person's servers.
const kSessionNames = /^(DISPLAY|WAYLAND_DISPLAY|WAYLAND_SOCKET|XDG_RUNTIME_DIR|DBUS_SESSION_BUS_ADDRESS|PULSE_.*|PIPEWIRE_.*)$/;
export function browserEnvironment(runtime) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !kSessionNames.test(name)));
  return {
    ...env,
    XDG_RUNTIME_DIR: runtime,
    DBUS_SESSION_BUS_ADDRESS: "unix:path=" + join(runtime, "no-session-bus"),
    PULSE_SERVER: "unix:" + join(runtime, "no-sound-server"),
  };
}

// One browser and one server for a test file. The browser's sound goes to
// no device: the tests hear it through a tap in the page's own audio graph.
export async function startRig() {
  const { server, url } = await serveFolder(webDir);
  const runtime = mkdtempSync(join(tmpdir(), "velm-browser-"));
  const args = ["--autoplay-policy=user-gesture-required", "--disable-audio-output"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium's sandbox refuses root
  const browser = await puppeteer.launch({ executablePath: browserPath(), args, env: browserEnvironment(runtime) });
  return {
    url,
    browser,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      rmSync(runtime, { recursive: true, force: true });
    },
  };
}

// Local time of day "HH:MM:SS" on 5 January 2026 as seconds since the epoch
// in time zone UTC (the zone the pages are put in unless a test says).
export function epochOf(timeOfDay) {
  const [h, m, s] = timeOfDay.split(":").map(Number);
  return Date.UTC(2026, 0, 5, h, m, s) / 1000;
}

// A page at `query` ("?07:30", "" for none) whose clocks start at `start`
// ("HH:MM:SS") and move only through advance(ms). `before` runs on the page
// before any of its scripts (stubs, taps). The window is `width` x `height`
// CSS pixels at device pixel ratio `scale`; `phone` makes it a touch screen
// of a mobile browser. Returns the page and its helpers.
export async function openPage(rig, query, start,
                               { timezone = "UTC", before, width = 1280, height = 960, scale = 1, phone = false,
                                 earlierBy = 0 } = {}) {
  const page = await rig.browser.newPage();
  // What the page says in the browser's console (its own lines begin with
  // "VELM:"), and any error a script of the page throws.
  const log = [];
  page.on("console", (m) => {
    if (m.text().startsWith("VELM:")) log.push(m.text());
  });
  page.on("pageerror", (e) => log.push("pageerror: " + e.message));
  await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: phone, hasTouch: phone });
  await page.emulateTimezone(timezone);
  if (before) await page.evaluateOnNewDocument(before);
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setVirtualTimePolicy", { policy: "pause", initialVirtualTime: epochOf(start) - earlierBy / 1000 });
  const committed = new Promise((done) => page.once("framenavigated", done));
  const loaded = page.goto(rig.url + "index.html" + query, { waitUntil: "load" });
  loaded.catch(() => {});
  await committed;
  let elapsed = 0;
  const advance = async (ms) => {
    const expired = new Promise((done) => cdp.once("Emulation.virtualTimeBudgetExpired", done));
    await cdp.send("Emulation.setVirtualTimePolicy", { policy: "pauseIfNetworkFetchesPending", budget: ms });
    await expired;
    elapsed += ms;
  };
  // Runs the page on to `ms` after navigation (virtual time).
  const advanceTo = async (ms) => {
    if (ms > elapsed) await advance(ms - elapsed);
  };
  // Let the page load and start the program: its clocks begin with its
  // first frame.
  for (let tries = 0; ; ++tries) {
    const started = await page.evaluate(() => typeof Module !== "undefined" && Module.velm !== undefined);
    if (started) break;
    if (tries > 200) throw new Error("the page did not start: " + log.join("; "));
    await advance(1);
    await new Promise((done) => setTimeout(done, 10));
  }
  return {
    page,
    cdp,
    log,
    advance,
    advanceTo,
    get elapsed() {
      return elapsed;
    },
    // When the program's clocks began, in ms after navigation.
    origin: () => page.evaluate(() => Module.velm.origin),
    screen: () => readScreen(page),
    close: () => page.close(),
  };
}

// A page whose wall clock shows `start` exactly when its program's clocks
// begin (its grid's zero, a whole millisecond after the navigation), as
// velm-record's does at the start of its run: where the page's clock turns
// its seconds then falls on the same tone grid.
export async function openAlignedPage(rig, query, start, options = {}) {
  // The origin is set by how long the page took to start on the virtual
  // clock, which a busy machine can change from one load to the next: each
  // try aims at the origin the try before it found.
  let earlierBy = 2;
  for (let tries = 0; tries < 10; ++tries) {
    const page = await openPage(rig, query, start, { ...options, earlierBy });
    const origin = await page.origin();
    if (origin === earlierBy) return page;
    await page.close();
    earlierBy = origin;
  }
  throw new Error("the page's clocks did not begin at the same time twice in ten loads");
}

// The canvas read back as 640 x 350 colour numbers: each screen pixel's
// colour taken at a canvas pixel wholly inside it (the canvas is at least
// twice the screen's size on each axis, so such a pixel is never a blend).
// The screen lies in the canvas as the scaler letterboxes it (scaler.h):
// the largest 4:3 that fits, centred.
export async function readScreen(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const image = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, data: Array.from(image.data) };
  });
  const wide = width * 3 > height * 4;
  const shownWidth = wide ? Math.round((height * 4) / 3) : width;
  const shownHeight = wide ? height : Math.round((width * 3) / 4);
  const left = Math.round((width - shownWidth) / 2);
  const top = Math.round((height - shownHeight) / 2);
  if (shownWidth < 2 * kWidth || shownHeight < 2 * kHeight) {
    throw new Error(`the screen is ${shownWidth} x ${shownHeight} canvas pixels, too few to read it back`);
  }
  const index = new Map(kPalette.map((rgb, i) => [rgb, i]));
  const screen = new Uint8Array(kWidth * kHeight);
  for (let y = 0; y < kHeight; ++y) {
    const cy = top + Math.floor(((y + 0.5) * shownHeight) / kHeight);
    for (let x = 0; x < kWidth; ++x) {
      const cx = left + Math.floor(((x + 0.5) * shownWidth) / kWidth);
      const at = (cy * width + cx) * 4;
      const rgb = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      const colour = index.get(rgb);
      if (colour === undefined) {
        throw new Error(`canvas pixel ${cx},${cy} (screen ${x},${y}) is #${rgb.toString(16)}, no screen colour`);
      }
      screen[y * kWidth + x] = colour;
    }
  }
  return screen;
}

// A PNG that velm-record wrote, as colour numbers.
export function readPng(file) {
  const png = PNG.sync.read(readFileSync(file));
  if (png.width !== kWidth || png.height !== kHeight) throw new Error(`${file} is ${png.width} x ${png.height}`);
  const index = new Map(kPalette.map((rgb, i) => [rgb, i]));
  const screen = new Uint8Array(kWidth * kHeight);
  for (let i = 0; i < kWidth * kHeight; ++i) {
    const rgb = (png.data[i * 4] << 16) | (png.data[i * 4 + 1] << 8) | png.data[i * 4 + 2];
    screen[i] = index.get(rgb);
  }
  return screen;
}

// The first pixel at which two screens differ, as text, or "" when none does.
export function firstDifference(actual, expected) {
  for (let i = 0; i < kWidth * kHeight; ++i) {
    if (actual[i] !== expected[i]) {
      let count = 0;
      for (let j = i; j < kWidth * kHeight; ++j) if (actual[j] !== expected[j]) ++count;
      return `pixel ${i % kWidth},${Math.floor(i / kWidth)} is ${actual[i]}, velm-record has ${expected[i]} (${count} pixels differ)`;
    }
  }
  return "";
}

const run = promisify(execFile);

// Runs velm-record with `options` (an array) in a scratch folder; `files`
// names the outputs to read back. Returns { dir, path(name), cleanup }.
export async function record(options, tail) {
  const dir = mkdtempSync(join(tmpdir(), "velm-web-"));
  const args = options.map((o) => o.replaceAll("{dir}", dir));
  await run(join(binDir, "velm-record"), [...args, "--", ...tail]);
  return { dir, path: (name) => join(dir, name), cleanup: () => rmSync(dir, { recursive: true, force: true }) };
}

// Fails unless the page's screen now is velm-record's last screen for the
// same options and tail.
export async function assertLastScreenIsRecords(page, options, tail) {
  const screen = await page.screen();
  const made = await record([...options, "--final", "{dir}/final.png"], tail);
  try {
    assert.equal(firstDifference(screen, readPng(made.path("final.png"))), "", "the last screen");
  } finally {
    made.cleanup();
  }
}

// velm-record's tone log as { start, frequency, length } rows.
export function readToneLog(file) {
  const lines = readFileSync(file, "utf8").trim().split("\n");
  const header = lines.shift().split(",");
  return lines.map((line) => Object.fromEntries(line.split(",").map((v, i) => [header[i], Number(v)])));
}

// Waits, in real time and without moving the page's virtual clock, until
// `check()` (run in node) gives a true value, which it returns; fails with
// `what` after two seconds. For what the page does at once, with no timer
// of its own: the program's answer to a key or to typed text.
export async function until(check, what) {
  for (let tries = 0; tries < 200; ++tries) {
    const value = await check();
    if (value) return value;
    await new Promise((done) => setTimeout(done, 10));
  }
  throw new Error(`never came: ${what}`);
}

// A key press as a keyboard layout makes it: the character it types
// (`key`), the place of the key (`code`, the US name of that place) and
// Shift; pressed through the DevTools protocol, so that the two differ as
// they do on a real layout. `named` keys (Enter, Tab, F5) type no text.
export function layoutKey(key, code, { shift = false, alt = false, ctrl = false } = {}) {
  return { key, code, shift, alt, ctrl };
}
export async function pressLayoutKey(cdp, { key, code, shift, alt, ctrl }) {
  const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
  const named = key.length > 1;
  const text = named ? (key === "Enter" ? "\r" : "") : key;
  const down = { key, code, modifiers, windowsVirtualKeyCode: kVirtualKeys[code] ?? 0 };
  if (text !== "" && !alt && !ctrl) {
    await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...down, text, unmodifiedText: text });
  } else {
    await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...down });
  }
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...down });
}

// Windows virtual key codes of the places the tests press (what
// KeyboardEvent.keyCode reports).
const kVirtualKeys = {
  Enter: 13, Escape: 27, Backspace: 8, Tab: 9, Space: 32, ArrowLeft: 37, ArrowRight: 39, Home: 36,
  F5: 116, F12: 123, Period: 190, Comma: 188, Semicolon: 186, Slash: 191, Minus: 189, Equal: 187,
  BracketLeft: 219, BracketRight: 221, Backslash: 220, Quote: 222, Backquote: 192, IntlBackslash: 226,
  ...Object.fromEntries([..."0123456789"].map((d) => ["Digit" + d, 48 + Number(d)])),
  ...Object.fromEntries([..."ABCDEFGHIJKLMNOPQRSTUVWXYZ"].map((c) => ["Key" + c, c.charCodeAt(0)])),
};
