// The page on a phone: a 390 x 844 portrait window at pixel ratio 3 with a
// touch screen. The question is readable and typed with the on-screen
// keyboard (which sends input events, not keys) into a text input that a
// tap on the screen opens; a tap starts the clock and allows sound; a
// sounding alarm is ended by touch; the Fullscreen button is there.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { assertLastScreenIsRecords, firstDifference, openPage, readPng, record, startRig, until } from "./lib/rig.mjs";
import { suspendAudioAtStart } from "./lib/audio_tap.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

const kPhone = { width: 390, height: 844, scale: 3, phone: true };

// The centre of an element, in CSS pixels, with its box.
const boxOf = (page, id) => page.page.evaluate((id) => {
  const r = document.getElementById(id).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2, width: r.width, height: r.height,
           inside: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight };
}, id);
// A tap at (x, y): the browser handles a touch on its frames, which come
// as the page's virtual time moves (a few frames, or more than half a
// second for a tap that has a focused input give up its focus). Where a
// tap's moment matters, the page keeps it (keepClicks).
async function tapAt(page, x, y) {
  let done = false;
  const tapped = page.page.touchscreen.tap(x, y).finally(() => {
    done = true;
  });
  tapped.catch(() => {});  // a page closed on a failure ends it
  for (let tries = 0; !done && tries < 200; ++tries) {
    await page.advance(16);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.ok(done, "the tap was never handled");
  await tapped;
}
const tap = async (page, id) => {
  const { x, y } = await boxOf(page, id);
  await tapAt(page, x, y);
};

// The screen is read back as colour numbers from a canvas at least twice
// its size (a phone's 390 CSS pixels at ratio 3 are 1170 device pixels,
// under 2 x 640): for that the window becomes 430 x 932, another phone's.
async function widenPhone(page) {
  await page.page.setViewport({ width: 430, height: 932, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  for (let tries = 0; (await page.page.evaluate(() => document.getElementById("screen").width)) < 1280; ++tries) {
    assert.ok(tries < 100, "the canvas did not follow the wider window");
    await page.advance(1);
    await new Promise((done) => setTimeout(done, 20));
  }
}
const ended = (page) => page.page.evaluate(() => !document.getElementById("ended").hidden);

// The moment of each click (a tap ends in one), on the page's clock
// (performance.now(), from the navigation), in window.velmClicks.
function keepClicks() {
  window.velmClicks = [];
  window.addEventListener("click", () => window.velmClicks.push(performance.now()), true);
}
const lastClick = (page) => page.page.evaluate(() => window.velmClicks.at(-1));

// The time of day `ms` after `start` ("HH:MM:SS"), as velm-record takes it
// ("HH:MM:SS.hh").
function timeAfter(start, ms) {
  const [h, m, sec] = start.split(":").map(Number);
  const hundredths = Math.round(((h * 60 + m) * 60 + sec) * 100 + ms / 10);
  const two = (n) => String(n).padStart(2, "0");
  return `${two(Math.floor(hundredths / 360000))}:${two(Math.floor(hundredths / 6000) % 60)}:` +
         `${two(Math.floor(hundredths / 100) % 60)}.${two(hundredths % 100)}`;
}

// Text from an on-screen keyboard: inserted at the input's caret (replacing
// its selection), as input events with no key events.
const insert = (page, text) => page.cdp.send("Input.insertText", { text });

test("on a phone the question is readable, a tap opens its input, the on-screen keyboard types it and a tap starts the clock", async () => {
  const page = await openPage(rig, "", "07:29:50", { ...kPhone, before: keepClicks });
  try {
    const question = await page.page.evaluate(() => {
      const input = document.getElementById("answer");
      const label = input.labels[0];
      return { label: label.textContent, labelPx: parseFloat(getComputedStyle(label).fontSize),
               inputPx: parseFloat(getComputedStyle(input).fontSize), type: input.type };
    });
    // Text of 16 CSS pixels at the least (a phone zooms into a smaller input).
    assert.equal(question.label, "Alarm time and options (07:30 QUIT QUIET), Enter for the clock:");
    assert.equal(question.type, "text");
    assert.ok(question.labelPx >= 16 && question.inputPx >= 16, `the question's text is ${question.labelPx} px, the input's ${question.inputPx}`);
    for (const id of ["answer", "start", "fullscreen"]) assert.ok((await boxOf(page, id)).inside, `${id} is off the screen`);
    // A tap on the screen puts the caret in the input.
    await page.page.evaluate(() => document.getElementById("answer").blur());
    const screen = await boxOf(page, "screen");
    await tapAt(page, screen.x, screen.y);
    assert.equal(await page.page.evaluate(() => document.activeElement?.id), "answer");
    // Typed as an on-screen keyboard does: a word at a time, then a
    // correction that replaces the "1" with "0".
    const shown = () => page.page.evaluate(() => [document.getElementById("answer").value, Module.velm.answerNow]);
    await insert(page, "07:3");
    await insert(page, "1 qu");
    await until(async () => (await shown())[1] === "07:31 qu", "the program's answer 07:31 qu");
    await page.page.evaluate(() => document.getElementById("answer").setSelectionRange(4, 5));
    await insert(page, "0");
    await page.page.evaluate(() => {
      const input = document.getElementById("answer");
      input.setSelectionRange(input.value.length, input.value.length);
    });
    await insert(page, "it");
    await until(async () => (await shown()).every((text) => text === "07:30 quit"), "07:30 quit in the input and the program");
    await tap(page, "start");
    // The clock runs as velm-record's with that tail, started at the same
    // time of day: the moment the tap's click started it.
    const started = await lastClick(page);
    const run = await record(["--start", timeAfter("07:29:50", started), "--until", "+12", "--snap", "+11.3={dir}/s.png"],
                             ["07:30", "quit"]);
    try {
      await page.advanceTo(started + 11300);
      await widenPhone(page);
      assert.equal(firstDifference(await page.screen(), readPng(run.path("s.png"))), "");
    } finally {
      run.cleanup();
    }
    assert.equal(await page.page.evaluate(() => document.getElementById("question").hidden), true);
    assert.deepEqual(page.log, []);
  } finally {
    await page.close();
  }
});

// Each resume of the page's AudioContext, with whether the page then had
// a user's gesture (which a browser needs to let it sound).
function countResumes() {
  window.velmResumes = [];
  const resume = AudioContext.prototype.resume;
  AudioContext.prototype.resume = function () {
    window.velmResumes.push(navigator.userActivation.isActive);
    return resume.call(this);
  };
}

test("on a phone a tap allows sound, and the big button stops a sounding alarm by touch", async () => {
  const page = await openPage(rig, "?07:30", "07:29:50", {
    ...kPhone,
    before: `(${suspendAudioAtStart})(); (${countResumes})(); (${keepClicks})();`,
  });
  try {
    await page.advance(2000);
    const notice = await boxOf(page, "sound-notice");
    assert.ok(notice.inside, "the sound notice is off the screen");
    await tap(page, "sound-notice");
    for (let tries = 0; !(await page.page.evaluate(() => Module.velm.allowed)); ++tries) {
      assert.ok(tries < 50, "a tap did not allow sound");
      await page.advance(100);
    }
    assert.ok((await page.page.evaluate(() => window.velmResumes)).includes(true), "no resume within the tap's gesture");
    assert.equal(await ended(page), false, "the tap ended the clock");
    // The alarm sounds at 07:30: the button says it stops it, large enough
    // for a finger, and a tap on it ends the clock after the chime and the
    // pictograms, as a key at the same time does in velm-record.
    await widenPhone(page);
    const origin = await page.origin();
    await page.advanceTo(origin + 12000);
    assert.equal(await page.page.evaluate(() => document.title), "Alarm: 07:30");
    const stop = await boxOf(page, "stop");
    assert.equal(await page.page.evaluate(() => document.getElementById("stop").textContent), "Stop the alarm");
    assert.ok(stop.inside && stop.height >= 44 && stop.width >= 44, `the stop button is ${stop.width} x ${stop.height}`);
    await tap(page, "stop");
    const pressed = ((await lastClick(page)) - origin) / 1000;  // on the program's clocks
    await page.advance(12000);
    assert.equal(await ended(page), true, "the alarm's button did not end the clock");
    await assertLastScreenIsRecords(page, ["--start", "07:29:50", "--key", `+${pressed.toFixed(3)}=space`], ["07:30"]);
  } finally {
    await page.close();
  }
});
