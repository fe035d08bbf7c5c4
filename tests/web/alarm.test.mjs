// The alarm as a page that was never clicked gives it: a notice that
// cannot be overlooked while the page may not sound (and that the alarm
// sounds unheard), notification permission asked for only at a gesture
// that sets an alarm, the title held for as long as the alarm sounds even
// when the page runs late, and an alarm that can never sound told on the
// page (at the question, beside the screen) and in the browser's console.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { layoutKey, openPage, pressLayoutKey, startRig, until } from "./lib/rig.mjs";
import { suspendAudioAtStart } from "./lib/audio_tap.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

// The sound notice as a person sees it: its words, its size beside the
// page's body text and the window, and whether it is what lies on top at
// its own centre.
async function soundNotice(page) {
  return page.page.evaluate(() => {
    const notice = document.getElementById("sound-notice");
    if (notice.hidden) return null;
    const r = notice.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {
      text: notice.textContent,
      fontPx: parseFloat(getComputedStyle(notice).fontSize),
      bodyPx: parseFloat(getComputedStyle(document.body).fontSize),
      share: (r.width * r.height) / (innerWidth * innerHeight),
      onTop: top === notice || notice.contains(top),
    };
  });
}

test("until sound is allowed a large notice says the alarm cannot sound, and then that it sounds unheard", async () => {
  const page = await openPage(rig, "?07:30+QUIT", "07:29:50", { before: suspendAudioAtStart });
  try {
    await page.advance(2000);
    const before = await soundNotice(page);
    assert.ok(before, "no notice while the page may not sound");
    assert.match(before.text, /alarm at 07:30 cannot sound until you click or tap/);
    // Impossible to miss: text half again as large as the page's, a tenth
    // of the window at least, and nothing over it.
    assert.ok(before.fontPx >= 1.5 * before.bodyPx, `the notice's text is ${before.fontPx} px`);
    assert.ok(before.share >= 0.1, `the notice covers ${(before.share * 100).toFixed(1)} % of the window`);
    assert.ok(before.onTop, "something lies over the notice");
    await page.advance(11000);  // 07:30:03: the alarm sounds
    assert.equal(await page.page.evaluate(() => document.title), "Alarm: 07:30");
    assert.match((await soundNotice(page)).text, /Alarm: 07:30 is sounding, unheard: click or tap to hear it/);
  } finally {
    await page.close();
  }
});

test("at the question the notice counts a key, and the question's Enter allows sound", async () => {
  const page = await openPage(rig, "", "07:29:50", { before: suspendAudioAtStart });
  try {
    await page.advance(1000);
    assert.match((await soundNotice(page)).text, /cannot sound until you click, tap or press a key \(Enter at the question counts\)/);
    // Enter alone: the clock without options, and the gesture that allows sound.
    await pressLayoutKey(page.cdp, layoutKey("Enter", "Enter"));
    for (let tries = 0; !(await page.page.evaluate(() => Module.velm.allowed)); ++tries) {
      assert.ok(tries < 50, "the question's Enter did not allow sound");
      await page.advance(100);
    }
    assert.equal(await soundNotice(page), null);
  } finally {
    await page.close();
  }
});

// Notifications not yet allowed or refused; each request is kept, with
// whether the page then had a user's gesture (which browsers require).
function countPermissionRequests() {
  window.velmAsked = [];
  window.Notification = class {
    static permission = "default";
    static requestPermission() {
      window.velmAsked.push(navigator.userActivation.isActive);
      return Promise.resolve("default");
    }
  };
}

test("notification permission is asked for at a gesture that sets an alarm, never at load", async () => {
  const typed = (text) => [...text].map((c) => (c === ":" ? layoutKey(":", "Semicolon", { shift: true })
                                                  : layoutKey(c, c === " " ? "Space" : /\d/.test(c) ? "Digit" + c : "Key" + c.toUpperCase())));
  const cases = [
    { name: "a click on a page with an alarm", query: "?07:30", click: 2, asked: [true] },
    { name: "a click on a page without one", query: "?quiet", click: 1, asked: [] },
    { name: "the question's Enter with an alarm", query: "", keys: [...typed("07:30"), layoutKey("Enter", "Enter")], asked: [true] },
    { name: "the question's Enter without one", query: "", keys: [...typed("quiet"), layoutKey("Enter", "Enter")], asked: [] },
  ];
  for (const c of cases) {
    const page = await openPage(rig, c.query, "07:29:50", { before: countPermissionRequests });
    try {
      await page.advance(3000);
      assert.deepEqual(await page.page.evaluate(() => window.velmAsked), [], `${c.name}: asked at load`);
      for (const key of c.keys ?? []) await pressLayoutKey(page.cdp, key);
      for (let i = 0; i < (c.click ?? 0); ++i) await page.page.mouse.click(200, 200);
      await page.advance(1000);
      assert.deepEqual(await page.page.evaluate(() => window.velmAsked), c.asked, c.name);
    } finally {
      await page.close();
    }
  }
});

// Every timer of the page 20 ms late, as in a busy tab: the program
// queues the alarm's tones late, its sound has gaps, and each pass lasts
// longer than its 6.6 s.
function lateTimers() {
  const set = window.setTimeout;
  window.setTimeout = (run, ms, ...rest) => set(run, (ms ?? 0) + 20, ...rest);
}

test("the title reads the alarm for as long as it sounds, through a late page's gaps between its passes", async () => {
  for (const query of ["?07:30", "?07:30+quiet"]) {
    const page = await openPage(rig, query, "07:29:50", { before: lateTimers });
    try {
      // The title and the page's wall clock every quarter second, until
      // 07:31:40.
      const seen = [];
      for (let t = 0; t < 110000; t += 250) {
        await page.advance(250);
        seen.push(await page.page.evaluate(() => [new Date().toISOString().slice(11, 19), document.title]));
      }
      const alarm = seen.filter(([, title]) => title === "Alarm: 07:30").map(([time]) => time);
      assert.ok(alarm.length > 0, `${query}: the title never read the alarm`);
      // The alarm sounds from 07:30:00 (its first pass comes as the time
      // of day turns to it, within a second of a late page) through the
      // minute, and its last pass, begun at 07:30:59, sounds 6.6 s more
      // at the least.
      assert.ok(alarm[0] <= "07:30:01", `${query}: the title first read the alarm at ${alarm[0]}`);
      const from = seen.findIndex(([, title]) => title === "Alarm: 07:30");
      const back = seen.findIndex(([time, title], i) => i > from && title !== "Alarm: 07:30");
      assert.ok(back > 0, `${query}: the title never went back`);
      assert.ok(seen[back][0] >= "07:31:05", `${query}: the title went back at ${seen[back][0]}, while the alarm sounded`);
      assert.ok(seen[back][0] <= "07:31:30", `${query}: the title went back only at ${seen[back][0]}`);
      assert.equal(seen[back][1], "VELM Clock & Alarm");
      assert.ok(seen.slice(back).every(([, title]) => title === "VELM Clock & Alarm"), `${query}: the title came back`);
    } finally {
      await page.close();
    }
  }
});

// An alarm that can never sound, typed at the question or given in the
// address; the reasons are the desktop's (velm says them on stderr).
const kWrongAlarms = [
  { tail: "7:30", reason: 'the alarm "7:30" can never sound: no time of day hh:mm:ss begins with it (hours have two digits, as in "07:30")' },
  { tail: "25:99", reason: 'the alarm "25:99" can never sound: no time of day hh:mm:ss begins with it (hours run from 00 to 23 and minutes from 00 to 59)' },
  { tail: "QUIT 07:30", reason: 'the alarm "QUIT " can never sound: no time of day hh:mm:ss begins with it (the alarm time must start the command tail, as in "velm 07:30")' },
];

const warning = (page) => page.page.evaluate(() => {
  const line = document.getElementById("alarm-warning");
  if (line.hidden) return null;
  const r = line.getBoundingClientRect();
  const visible = r.width > 0 && r.top >= 0 && r.bottom <= innerHeight;
  return { text: line.textContent, visible };
});
const asSentence = (reason) => reason[0].toUpperCase() + reason.slice(1) + ".";

function typedKeys(text) {
  return [...text].map((c) => {
    if (c === ":") return layoutKey(":", "Semicolon", { shift: true });
    if (c === " ") return layoutKey(" ", "Space");
    if (/\d/.test(c)) return layoutKey(c, "Digit" + c);
    return layoutKey(c, "Key" + c.toUpperCase(), { shift: c !== c.toLowerCase() });
  });
}

test("an alarm that can never sound is told at the question, corrected there, and told beside the screen and in the console", async () => {
  for (const { tail, reason } of kWrongAlarms) {
    const page = await openPage(rig, "", "07:29:50");
    try {
      for (const key of typedKeys(tail)) await pressLayoutKey(page.cdp, key);
      const atQuestion = await until(() => warning(page), `a warning for "${tail}" at the question`);
      assert.deepEqual(atQuestion, { text: asSentence(reason), visible: true }, tail);
      // Taken back and typed right, the warning goes.
      for (const _ of tail) await pressLayoutKey(page.cdp, layoutKey("Backspace", "Backspace"));
      for (const key of typedKeys("07:30")) await pressLayoutKey(page.cdp, key);
      await until(async () => (await warning(page)) === null, `no warning for "07:30"`);
      // Typed wrong again and started: beside the screen, and said once in
      // the console as the clock starts.
      for (const _ of "07:30") await pressLayoutKey(page.cdp, layoutKey("Backspace", "Backspace"));
      for (const key of typedKeys(tail)) await pressLayoutKey(page.cdp, key);
      await until(() => warning(page), `the warning for "${tail}" again`);
      assert.deepEqual(page.log, [], "said in the console before the clock started");
      await pressLayoutKey(page.cdp, layoutKey("Enter", "Enter"));
      await page.advance(3000);
      assert.deepEqual(await warning(page), { text: asSentence(reason), visible: true }, `${tail}, beside the clock`);
      assert.deepEqual(page.log, ["VELM: " + reason]);
    } finally {
      await page.close();
    }
  }
});

test("an alarm in the address that can never sound is told beside the screen and in the console; a good one is not", async () => {
  for (const { query, reason } of [
    { query: "?7:30", reason: kWrongAlarms[0].reason },
    { query: "?QUIT+07:30", reason: kWrongAlarms[2].reason },
    { query: "?07:30+QUIT", reason: null },
  ]) {
    const page = await openPage(rig, query, "07:29:50");
    try {
      await page.advance(2000);
      if (reason === null) {
        assert.equal(await warning(page), null, query);
        assert.deepEqual(page.log, [], query);
      } else {
        assert.deepEqual(await warning(page), { text: asSentence(reason), visible: true }, query);
        assert.deepEqual(page.log, ["VELM: " + reason], query);
      }
    } finally {
      await page.close();
    }
  }
});
