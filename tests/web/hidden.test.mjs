// The page in a hidden tab, in the full browser's window: a tab hidden for
// more than two minutes, whose browser runs a hidden page's chained timers
// once a minute by then, still wakes once a second, sounds the alarm within
// 2 s of its minute's start, and shows the right time within a second of
// being shown again; a tab frozen across the alarm's start sounds it when it
// thaws, with the readouts of the time then. Real time: about four minutes.
// VELM_HIDDEN_SHOTS names a folder for a screenshot of a tab whose readouts
// are wrong.
import { test } from "node:test";
import assert from "node:assert/strict";
import { serveFolder } from "../../scripts/serve_web.mjs";
import { kWidth, readPng, readScreen, record, webDir } from "./lib/rig.mjs";
import { recordOnsets, startWindowedBrowser } from "./lib/windowed.mjs";

const kMinute = 60000;
const sleepUntil = (ms) => new Promise((done) => setTimeout(done, Math.max(0, ms - Date.now())));
// Wall-clock ms as the page's texts show them in UTC: "HH:MM" and the time
// text "HH:MM:SS", whose seconds turn at each half second.
const minuteText = (ms) => new Date(ms).toISOString().slice(11, 16);
const timeText = (ms) => new Date(Math.floor((ms + 500) / 1000) * 1000).toISOString().slice(11, 19);
const clockText = (ms) => new Date(ms).toISOString().slice(11, 23);

// The readouts' part of a screen: rows 2 (12-hour) and 4 (24-hour), 14
// pixels each, across the columns they stand in (the alarm line between
// them is left out, and the clock face and the product list beside them).
function readouts(screen) {
  const band = [];
  for (const top of [14, 42]) {
    for (let y = top; y < top + 14; ++y) band.push(...screen.subarray(y * kWidth + 256, y * kWidth + 384));
  }
  return band;
}

// velm-record's readouts at the time text of `ms`, with an alarm set (the
// readouts' colour) that does not sound by then.
async function readoutsAt(ms) {
  const run = await record(["--start", timeText(ms - 20000), "--until", "+21", "--snap", "+20.2={dir}/s.png"],
                           [minuteText(ms + 10 * kMinute), "quiet"]);
  try {
    return readouts(readPng(run.path("s.png")));
  } finally {
    run.cleanup();
  }
}

// Asserts that `page`, shown a second ago, shows the time of the moment its
// screen is read or of the second before (the read lies between `from` and
// `to`).
async function expectRightReadouts(page, what) {
  const from = Date.now();
  const shown = readouts(await readScreen(page));
  const to = Date.now();
  const texts = new Map();
  for (let ms = from - 1000; ms < to + 1000; ms += 500) texts.set(timeText(Math.min(ms, to)), Math.min(ms, to));
  for (const ms of texts.values()) {
    const expected = await readoutsAt(ms);
    if (shown.every((v, i) => v === expected[i])) return;
  }
  if (process.env.VELM_HIDDEN_SHOTS) await page.screenshot({ path: `${process.env.VELM_HIDDEN_SHOTS}/${what}.png` });
  assert.fail(`${what}: the readouts show none of ${[...texts.keys()].join(", ")} ` +
              `(read between ${clockText(from)} and ${clockText(to)})`);
}

test("a hidden tab keeps its second and its alarm, and a frozen one catches up as it thaws", { timeout: 8 * kMinute }, async () => {
  const { browser, close } = await startWindowedBrowser();
  const { server, url } = await serveFolder(webDir);
  try {
    // The alarm's minute is the first to begin two minutes or more after
    // the tabs are hidden (a few seconds from now).
    const alarmAt = Math.ceil((Date.now() + 10000 + 2 * kMinute) / kMinute) * kMinute;
    const query = `?${minuteText(alarmAt)}+quiet`;
    const open = async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(recordOnsets);
      await page.goto(url + "index.html" + query, { waitUntil: "load" });
      await page.waitForFunction(() => typeof Module !== "undefined" && Module.velm !== undefined, { timeout: 20000 });
      return page;
    };
    const kept = await open();
    const frozen = await open();
    // A plain page with a chained one-second timer: the browser's
    // throttling of hidden tabs, which the page above must not suffer.
    const plain = await browser.newPage();
    await plain.goto(url + "LICENSE.txt");
    await plain.evaluate(() => {
      window.wakes = [];
      const tick = () => {
        window.wakes.push(Date.now());
        setTimeout(tick, 1000);
      };
      tick();
    });
    const front = await browser.newPage();
    await front.bringToFront();
    const hiddenAt = Date.now();
    for (const page of [kept, frozen, plain]) {
      assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
    }
    assert.ok(alarmAt - hiddenAt >= 2 * kMinute);

    // Frozen from before the alarm's minute to five seconds into it, then
    // thawed and shown.
    await sleepUntil(alarmAt - 25000);
    const frozenCdp = await frozen.createCDPSession();
    await frozenCdp.send("Page.setWebLifecycleState", { state: "frozen" });
    await sleepUntil(alarmAt + 5000);
    const thawedAt = Date.now();
    await frozenCdp.send("Page.setWebLifecycleState", { state: "active" });
    await frozen.bringToFront();
    await sleepUntil(thawedAt + 1000);
    await expectRightReadouts(frozen, "the tab that thawed");
    const caughtUp = (await frozen.evaluate(() => window.velmOnsets)).filter((t) => t > alarmAt - 20000);
    assert.ok(caughtUp.length > 0, "the thawed tab sounded no alarm");
    assert.ok(caughtUp[0] >= thawedAt && caughtUp[0] <= thawedAt + 2000,
              `the thawed tab's alarm began ${caughtUp[0] - thawedAt} ms after it thawed`);

    // The tab hidden all along sounded its alarm as its minute began (the
    // time text turns half a second early).
    const onsets = await kept.evaluate(() => window.velmOnsets);
    const sounds = onsets.filter((t) => t > alarmAt - 20000);
    assert.ok(sounds.length > 0, `the hidden tab sounded no alarm (its title "${await kept.title()}", ` +
              `its sounds began ${onsets.map((t) => Math.round(t - alarmAt)).join(", ")} ms from the alarm's minute)`);
    assert.ok(sounds[0] >= alarmAt - 600 && sounds[0] <= alarmAt + 2000,
              `the hidden tab's alarm began ${sounds[0] - alarmAt} ms from its minute's start`);

    // Shown once its alarm is over (the minute's last pass begins at its
    // 59th second and holds the screen for the alarm's 6.6 s): the time of
    // now.
    await sleepUntil(alarmAt + kMinute + 8000);
    await kept.bringToFront();
    await new Promise((done) => setTimeout(done, 1000));
    await expectRightReadouts(kept, "the tab hidden for three minutes");

    // The plain page was held back for most of a minute at least once.
    const wakes = await plain.evaluate(() => window.wakes);
    const gaps = wakes.slice(1).map((t, i) => t - wakes[i]).filter((_, i) => wakes[i] > hiddenAt);
    assert.ok(Math.max(...gaps) >= 30000, `the plain page's timer was never held back: gaps up to ${Math.max(...gaps)} ms`);
  } finally {
    await close();
    server.close();
  }
});
