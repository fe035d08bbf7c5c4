// The page draws the very screen velm-record draws for the same tail at the
// same times: the canvas, read back as colour numbers, equals velm-record's
// snapshot pixel for pixel, during the start-up show, with an alarm at
// 07:30 and across a full hour. The page's clocks run on the browser's
// virtual time, started at the same time of day as velm-record's.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { firstDifference, openPage, readPng, record, startRig } from "./lib/rig.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

// An address without a tail asks for one; Enter at once starts the clock
// without options.
const kCases = [
  { name: "the start-up show", query: "", tail: [], start: "12:00:00", at: [2.5, 6.2, 9.4] },
  { name: "07:29:50 with an alarm at 07:30", query: "?07:30", tail: ["07:30"], start: "07:29:50", at: [12.3, 15.8, 25.4] },
  { name: "the full hour", query: "?quiet", tail: ["quiet"], start: "10:59:52", at: [8.3, 10.7] },
  { name: "the full hour with its chime", query: "", tail: [], start: "10:59:52", at: [8.3, 10.7] },
];

for (const c of kCases) {
  test(`the page's screen is velm-record's: ${c.name}`, async () => {
    const page = await openPage(rig, c.query, c.start);
    if (c.query === "") await page.page.keyboard.press("Enter");
    // The program's clocks begin a few virtual milliseconds after the
    // navigation: velm-record's times are counted from there.
    const origin = await page.origin();
    const snaps = c.at.flatMap((t, i) => ["--snap", `+${t}={dir}/snap-${i}.png`]);
    const run = await record(["--start", c.start, "--until", `+${Math.max(...c.at) + 1}`, ...snaps], c.tail);
    try {
      for (const [i, t] of c.at.entries()) {
        await page.advanceTo(origin + t * 1000);
        const difference = firstDifference(await page.screen(), readPng(run.path(`snap-${i}.png`)));
        assert.equal(difference, "", `at +${t} s`);
      }
      assert.deepEqual(page.log, []);
    } finally {
      run.cleanup();
      await page.close();
    }
  });
}
