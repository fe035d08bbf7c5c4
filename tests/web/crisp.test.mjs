// The screen is crisp at every device pixel ratio: the canvas holds one
// pixel for each device pixel it covers, drawn by the shared scaler, and
// the browser shows it unscaled, so a screenshot of the window (in device
// pixels) is the scaler's own output pixel for pixel, at a laptop's 1.25
// and 1.5 and a phone's 3, in a window whose size is no round number.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { PNG } from "pngjs";
import { firstDifference, openPage, readPng, record, startRig } from "./lib/rig.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

const kCases = [
  { scale: 1.25, width: 1003, height: 611 },
  { scale: 1.5, width: 1003, height: 611 },
  { scale: 3, width: 1003, height: 611 },
  { scale: 3, width: 390, height: 844, phone: true },
];

for (const c of kCases) {
  test(`at pixel ratio ${c.scale} in ${c.width} x ${c.height}${c.phone ? " (a phone)" : ""} the screenshot is the scaler's output`, async () => {
    const page = await openPage(rig, "?quiet", "12:00:00", c);
    try {
      const origin = await page.origin();
      await page.advanceTo(origin + 11300);
      // The page's own boxes lie over the screen in a landscape window: out
      // of the way for the picture.
      await page.page.addStyleTag({ content: "#middle, #controls { visibility: hidden; }" });
      const canvas = await page.page.evaluate(() => {
        const element = document.getElementById("screen");
        const r = element.getBoundingClientRect();
        const image = element.getContext("2d").getImageData(0, 0, element.width, element.height);
        return { box: [r.left, r.top, r.width, r.height].map((v) => v * devicePixelRatio), width: element.width,
                 height: element.height, data: Array.from(image.data) };
      });
      // In device pixels the canvas's box is whole and as large as its pixels.
      for (const v of canvas.box) assert.ok(Math.abs(v - Math.round(v)) < 1e-6, `the canvas's box ${canvas.box} is not whole`);
      const [left, top, width, height] = canvas.box.map(Math.round);
      assert.deepEqual([width, height], [canvas.width, canvas.height]);
      const shot = PNG.sync.read(await page.page.screenshot());
      assert.equal(shot.width, Math.round(c.width * c.scale));
      let differing = 0;
      let first = "";
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const a = ((top + y) * shot.width + left + x) * 4;
          const b = (y * width + x) * 4;
          if (shot.data[a] !== canvas.data[b] || shot.data[a + 1] !== canvas.data[b + 1] || shot.data[a + 2] !== canvas.data[b + 2]) {
            if (differing++ === 0) first = `device pixel ${x},${y} of the canvas`;
          }
        }
      }
      assert.equal(differing, 0, `${differing} of ${width * height} pixels differ (${(100 * differing / (width * height)).toFixed(2)} %), the first at ${first}`);
      // And what the scaler drew is the screen velm-record shows then
      // (where the canvas is large enough to read it back).
      if (width >= 1280) {
        const run = await record(["--start", "12:00:00", "--until", "+12", "--snap", "+11.3={dir}/s.png"], ["quiet"]);
        try {
          assert.equal(firstDifference(await page.screen(), readPng(run.path("s.png"))), "");
        } finally {
          run.cleanup();
        }
      }
    } finally {
      await page.close();
    }
  });
}
