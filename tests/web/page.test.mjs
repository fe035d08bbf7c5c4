// The page as a person uses it: the tail from its address, the question
// when there is none, a key that ends the clock, the browser's time zone and
// its change, a step of the wall clock over the alarm, the title and the
// notification while the alarm sounds, a window of any shape, the links
// that open beside the clock and the screen of an ended clock.
// Screens are compared with velm-record's runs of the same tail.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { PNG } from "pngjs";
import { assertLastScreenIsRecords, firstDifference, openPage, readPng, record, startRig } from "./lib/rig.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

// Types `text` as a US keyboard does: a colon is Shift with the semicolon's
// key (puppeteer's own typing sends no Shift).
async function typeTail(page, text) {
  for (const c of text) {
    if (c === ":") {
      await page.keyboard.down("Shift");
      await page.keyboard.press("Semicolon");
      await page.keyboard.up("Shift");
    } else {
      await page.keyboard.type(c);
    }
  }
}

const ended = (page) => page.page.evaluate(() => !document.getElementById("ended").hidden);

// The page at `query` against velm-record's `tail`, from `start`, at each of
// `at` seconds after the program began; `act(page)` runs first (keys).
async function expectScreens({ query, tail, start, at, act, recordOptions = [], timezone, recordStart = start, before }) {
  const page = await openPage(rig, query, start, { timezone, before });
  try {
    const origin = (await act?.(page)) ?? (await page.origin());
    const snaps = at.flatMap((t, i) => ["--snap", `+${t}={dir}/snap-${i}.png`]);
    const run = await record(["--start", recordStart, "--until", `+${Math.max(...at) + 1}`, ...recordOptions, ...snaps], tail);
    try {
      for (const [i, t] of at.entries()) {
        await page.advanceTo(origin + t * 1000);
        assert.equal(firstDifference(await page.screen(), readPng(run.path(`snap-${i}.png`))), "", `at +${t} s`);
      }
    } finally {
      run.cleanup();
    }
    assert.deepEqual(page.log, []);
    return page;
  } catch (e) {
    await page.close();
    throw e;
  }
}

test("the address's tail is the command tail, escapes and letter case as typed", async () => {
  for (const { query, tail } of [
    { query: "?07:30+quiet", tail: ["07:30", "quiet"] },
    { query: "?07%3A30%20QUIT", tail: ["07:30", "QUIT"] },
  ]) {
    const page = await expectScreens({ query, tail, start: "07:29:50", at: [11.3] });
    await page.close();
  }
});

test("with QUIT the page's program ends after the alarm, and says how to start again", async () => {
  const page = await openPage(rig, "?07:30+QUIT", "07:29:50");
  await page.advance(12000);
  assert.equal(await page.page.evaluate(() => document.title), "Alarm: 07:30");
  assert.equal(await ended(page), false);
  await page.advance(30000);  // the alarm's 6.6 s and five runs of the pictograms
  assert.equal(await ended(page), true);
  const line = await page.page.evaluate(() => document.getElementById("ended").textContent);
  assert.match(line, /ended.*Reload/);
  assert.equal(await page.page.evaluate(() => document.title), "VELM Clock & Alarm");
  await page.close();
});

// Notifications allowed, each one kept in window.velmNotified.
function allowNotifications() {
  window.velmNotified = [];
  window.Notification = class {
    static permission = "granted";
    constructor(title, options) {
      window.velmNotified.push([title, options?.body]);
    }
  };
}

test("the alarm's title lasts while the alarm sounds, with one notification for the alarm", async () => {
  const page = await openPage(rig, "?07:30+quiet", "07:29:50", { before: allowNotifications });
  const title = () => page.page.evaluate(() => document.title);
  await page.advance(8000);
  assert.equal(await title(), "VELM Clock & Alarm");
  await page.advance(4000);  // 07:30:02: the alarm's first pass
  assert.equal(await title(), "Alarm: 07:30");
  await page.advance(68000);  // 07:31:10: the minute's last pass is over
  assert.equal(await title(), "VELM Clock & Alarm");
  // Every pass of the minute sounded the alarm; one notification.
  assert.deepEqual(await page.page.evaluate(() => window.velmNotified),
                   [["VELM Clock & Alarm", "Alarm: 07:30"]]);
  await page.close();
});

test("a key ends the program after the chime and the pictograms", async () => {
  // velm-record presses its key at +12 s; the page gets it at the same time.
  const page = await expectScreens({
    query: "?quiet", tail: ["quiet"], start: "12:00:00", at: [12.2],
    recordOptions: ["--key", "+12=a"],
    act: async (p) => {
      const origin = await p.origin();
      await p.advanceTo(origin + 12000);
      await p.page.keyboard.press("KeyA");
      return origin;
    },
  });
  try {
    await page.advance(5000);
    assert.equal(await ended(page), true);
    await assertLastScreenIsRecords(page, ["--start", "12:00:00", "--key", "+12=a"], ["quiet"]);
  } finally {
    await page.close();
  }
});

test("the question: typing, Backspace and Enter start the clock with the tail", async () => {
  let started;
  const page = await expectScreens({
    query: "", tail: ["07:30", "quiet"], start: "07:29:50", at: [11.3],
    act: async (p) => {
      await typeTail(p.page, "07:31 qx");
      await p.page.keyboard.press("Backspace");
      await typeTail(p.page, "uiet");
      for (let i = 0; i < 6; ++i) await p.page.keyboard.press("ArrowLeft");  // cursor keys do nothing
      // Take back all but "07:3" and type the rest anew.
      for (let i = 0; i < "1 quiet".length; ++i) await p.page.keyboard.press("Backspace");
      await typeTail(p.page, "0 quiet");
      await p.page.keyboard.press("Enter");
      started = p.elapsed;  // keys take no virtual time
      return started;
    },
  });
  await page.close();
});

test("Escape at the question ends without the clock", async () => {
  const page = await openPage(rig, "", "12:00:00");
  await page.page.keyboard.press("Escape");
  await page.advance(3000);
  assert.equal(await ended(page), true);
  assert.match(await page.page.evaluate(() => document.getElementById("ended").textContent), /No clock was started/);
  const screen = await page.screen();
  assert.ok(screen.every((c) => c === 0), "the screen is not blank");
  await page.close();
});

test("the clock shows the browser's time zone, and a change of it within a second", async () => {
  // 03:00:00 UTC is 12:00:00 in Tokyo: the screen of velm-record at noon.
  const page = await expectScreens({
    query: "?quiet", tail: ["quiet"], start: "03:00:00", timezone: "Asia/Tokyo", recordStart: "12:00:00", at: [11.3],
  });
  await page.close();
  // From UTC to Tokyo at +12.2 s: velm-record's clock stepped 9 hours.
  const moved = await expectScreens({
    query: "?quiet", tail: ["quiet"], start: "12:00:00", at: [13.3],
    recordOptions: ["--step", "+12.2=+32400"],
    act: async (p) => {
      const origin = await p.origin();
      await p.advanceTo(origin + 12200);
      await p.page.emulateTimezone("Asia/Tokyo");
      return origin;
    },
  });
  await moved.close();
});

// The page's wall clock set forward or back by window.velmWallStep ms (the
// clock set by hand), its monotonic clock left alone.
function steppableWallClock() {
  window.velmWallStep = 0;
  const now = Date.now;
  Date.now = () => now() + window.velmWallStep;
}

test("a step of the wall clock over the alarm's minute sounds the alarm, as velm-record's", async () => {
  // At 07:29:42, two minutes forward: the alarm sounds once, as the step is seen.
  const page = await expectScreens({
    query: "?07:30", tail: ["07:30"], start: "07:29:30", at: [13.3],
    recordOptions: ["--step", "+12.2=+120"],
    timezone: "UTC",
    act: async (p) => {
      const origin = await p.origin();
      await p.advanceTo(origin + 12200);
      await p.page.evaluate(() => {
        window.velmWallStep = 120000;
      });
      return origin;
    },
    before: steppableWallClock,
  });
  assert.equal(await page.page.evaluate(() => document.title), "Alarm: 07:30");
  await page.close();
});

test("any window shape keeps the screen at 4:3, as large as fits", async () => {
  const page = await openPage(rig, "?quiet", "12:00:00", { width: 1000, height: 500 });
  await page.advance(2000);
  const shape = async () => page.page.evaluate(() => {
    const c = document.getElementById("screen");
    const r = c.getBoundingClientRect();
    return { css: [r.width, r.height], pixels: [c.width, c.height], window: [innerWidth, innerHeight] };
  });
  let s = await shape();
  assert.deepEqual(s.pixels, [667, 500]);
  assert.ok(Math.abs(s.css[0] / s.css[1] - 4 / 3) < 0.01);
  await page.page.setViewport({ width: 800, height: 900, deviceScaleFactor: 2 });
  // The resize event comes in real time, the program's answer on virtual time.
  for (let tries = 0; (s = await shape()).pixels[0] === 667 && tries < 100; ++tries) {
    await page.advance(10);
    await new Promise((done) => setTimeout(done, 20));
  }
  assert.deepEqual(s.css, [800, 600]);
  assert.deepEqual(s.pixels, [1600, 1200]);
  // Drawn again in full at the new size: the screen is velm-record's at
  // the same time.
  const origin = await page.origin();
  await page.advanceTo(origin + 11300);
  const run = await record(["--start", "12:00:00", "--until", "+12", "--snap", "+11.3={dir}/s.png"], ["quiet"]);
  try {
    assert.equal(firstDifference(await page.screen(), readPng(run.path("s.png"))), "");
  } finally {
    run.cleanup();
    await page.close();
  }
});

test("the links beside the page open in a new tab, and the clock goes on", async () => {
  // Real time: a new tab from a page on virtual time takes the browser down.
  const page = await rig.browser.newPage();
  try {
    await page.setViewport({ width: 1280, height: 960 });
    await page.goto(rig.url + "index.html?quiet");
    await page.waitForFunction(() => typeof Module !== "undefined" && Module.velm?.phase === "clock", { timeout: 20000 });
    for (const [text, file] of [["MIT licence", "LICENSE.txt"], ["console font notice", "font-licence.txt"]]) {
      const opened = rig.browser.waitForTarget((t) => t.url().endsWith("/" + file), { timeout: 5000 });
      const link = await page.$(`a[href="${file}"]`);
      assert.equal(await link.evaluate((a) => a.textContent), text);
      await link.click();
      const tab = await (await opened).page();
      assert.notEqual(tab, page, `${file} opened in the clock's own tab`);
      await tab?.close();
    }
    assert.match(page.url(), /index\.html\?quiet$/);
    assert.equal(await page.evaluate(() => document.getElementById("ended").hidden), true, "the clock ended");
  } finally {
    await page.close();
  }
});

test("an ended clock is visibly ended: the screen dimmed under the line that says so", async () => {
  const page = await openPage(rig, "?quiet", "12:00:00");
  try {
    const origin = await page.origin();
    await page.advanceTo(origin + 11000);
    // A screen pixel that is white (15), and where it lies in a screenshot.
    const screen = await page.screen();
    const white = screen.findIndex((c, i) => c === 15 && screen[i + 1] === 15 && screen[i + 640] === 15);
    const at = await page.page.evaluate((x, y) => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return [Math.floor(r.left + ((x + 0.5) * r.width) / 640), Math.floor(r.top + ((y + 0.5) * r.height) / 350)];
    }, white % 640, Math.floor(white / 640));
    const shown = async () => {
      const shot = PNG.sync.read(await page.page.screenshot());
      const i = (at[1] * shot.width + at[0]) * 4;
      return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
    };
    assert.deepEqual(await shown(), [255, 255, 255]);
    await page.page.keyboard.press("KeyA");
    await page.advance(10000);
    assert.equal(await ended(page), true);
    const [r, g, b] = await shown();
    assert.ok(r < 128 && g < 128 && b < 128, `the ended screen's white shows as ${r}, ${g}, ${b}`);
    const line = await page.page.evaluate(() => {
      const element = document.getElementById("ended");
      const box = element.getBoundingClientRect();
      return { fontPx: parseFloat(getComputedStyle(element).fontSize), inside: box.top >= 0 && box.bottom <= innerHeight && box.width > 0 };
    });
    assert.ok(line.fontPx >= 20 && line.inside, `the ended line is ${line.fontPx} px, inside: ${line.inside}`);
  } finally {
    await page.close();
  }
});
