// The screen kept on as the window keeps it: while the page is fullscreen it
// holds a screen wake lock, takes it again when its tab is shown (the
// browser lets it go when the tab is hidden), and lets it go when the page
// leaves fullscreen and when the clock ends. The browser's wake lock and
// the tab's visibility are stood in for (a headless tab is never hidden).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { openPage, startRig } from "./lib/rig.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

// Run in the page before its scripts: navigator.wakeLock hands out locks
// kept in window.velmLocks, and the tab's visibility is window.velmShow(on),
// which lets every lock go on hiding, as a browser does. The changes of
// fullscreen are counted in window.velmFullscreenChanges.
function standInForWakeLockAndVisibility() {
  window.velmLocks = [];
  window.velmFullscreenChanges = 0;
  document.addEventListener("fullscreenchange", () => ++window.velmFullscreenChanges);
  Object.defineProperty(navigator, "wakeLock", {
    value: {
      request: async (type) => {
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = async () => {
          if (lock.released) return;
          lock.released = true;
          lock.dispatchEvent(new Event("release"));
        };
        window.velmLocks.push(lock);
        return lock;
      },
    },
  });
  let visible = true;
  Object.defineProperty(document, "visibilityState", { get: () => (visible ? "visible" : "hidden") });
  Object.defineProperty(document, "hidden", { get: () => !visible });
  window.velmShow = (on) => {
    visible = on;
    if (!on) for (const lock of window.velmLocks) lock.release();
    document.dispatchEvent(new Event("visibilitychange"));
  };
}

// How many locks were asked for, and how many of them are held.
const locks = (page) => page.page.evaluate(() => ({
  asked: window.velmLocks.length,
  held: window.velmLocks.filter((lock) => !lock.released && lock.type === "screen").length,
}));

// The page's Fullscreen button, clicked (a gesture, as the browser asks).
async function toggleFullscreen(page) {
  const changes = await page.page.evaluate(() => window.velmFullscreenChanges);
  const { x, y } = await page.page.evaluate(() => {
    const r = document.getElementById("fullscreen").getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.page.mouse.click(x, y);
  // The page's clocks move only as the test moves them.
  for (let tries = 0; (await page.page.evaluate(() => window.velmFullscreenChanges)) === changes; ++tries) {
    if (tries > 100) throw new Error("the Fullscreen button did not change fullscreen");
    await page.advance(10);
    await new Promise((done) => setTimeout(done, 10));
  }
  await page.advance(10);
}

test("the page holds a screen wake lock while fullscreen and shown, and lets it go when the clock ends", async () => {
  const page = await openPage(rig, "?quiet", "12:00:00", { before: standInForWakeLockAndVisibility });
  try {
    await page.advance(3000);
    assert.deepEqual(await locks(page), { asked: 0, held: 0 });  // a window, not fullscreen

    await toggleFullscreen(page);
    assert.deepEqual(await locks(page), { asked: 1, held: 1 });
    await page.page.evaluate(() => window.velmShow(false));
    await page.advance(10);
    assert.deepEqual(await locks(page), { asked: 1, held: 0 });
    await page.page.evaluate(() => window.velmShow(true));
    await page.advance(10);
    assert.deepEqual(await locks(page), { asked: 2, held: 1 });

    await toggleFullscreen(page);  // back to a window
    assert.deepEqual(await locks(page), { asked: 2, held: 0 });
    await toggleFullscreen(page);
    assert.deepEqual(await locks(page), { asked: 3, held: 1 });

    // A key ends the clock (its chime and one flash of the pictograms first).
    await page.page.keyboard.press("KeyA");
    for (let tries = 0; tries < 100; ++tries) {
      if (await page.page.evaluate(() => !document.getElementById("ended").hidden)) break;
      await page.advance(200);
    }
    assert.equal(await page.page.evaluate(() => !document.getElementById("ended").hidden), true);
    assert.deepEqual(await locks(page), { asked: 3, held: 0 });
    // Shown again after the end, still fullscreen: no lock.
    await page.page.evaluate(() => window.velmShow(false));
    await page.page.evaluate(() => window.velmShow(true));
    await page.advance(10);
    assert.deepEqual(await locks(page), { asked: 3, held: 0 });
    assert.deepEqual(page.log, []);
  } finally {
    await page.close();
  }
});
