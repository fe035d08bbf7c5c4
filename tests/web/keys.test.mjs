// The page's keys as a person's keyboard gives them: characters from the
// user's own layout (German, French) with Shift and Caps Lock as that
// layout applies them, the program's answer shown in the question's input,
// and the keys the browser keeps for itself (focus, reload, history),
// which neither end the clock nor are kept from the browser.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { firstDifference, layoutKey, openPage, pressLayoutKey, readPng, record, startRig, until } from "./lib/rig.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

const shift = { shift: true };
const k = layoutKey;

// "07:30 quit" on two layouts. German: the digits as on a US keyboard, the
// colon Shift with the key a US keyboard has "." on. French (AZERTY): the
// digits are Shift with the keys of "&é"'(-è_çà", the colon is that same
// "." key without Shift, and "q" is where a US keyboard has "a".
const kLayouts = [
  {
    name: "German",
    keys: [k("0", "Digit0"), k("7", "Digit7"), k(":", "Period", shift), k("3", "Digit3"), k("0", "Digit0"),
           k(" ", "Space"), k("q", "KeyQ"), k("u", "KeyU"), k("i", "KeyI"), k("t", "KeyT")],
  },
  {
    name: "French",
    keys: [k("0", "Digit0", shift), k("7", "Digit7", shift), k(":", "Period"), k("3", "Digit3", shift),
           k("0", "Digit0", shift), k(" ", "Space"), k("q", "KeyA"), k("u", "KeyU"), k("i", "KeyI"),
           k("t", "KeyT")],
  },
];

const answerShown = (page) => page.page.evaluate(() => document.getElementById("answer").value);
const ended = (page) => page.page.evaluate(() => !document.getElementById("ended").hidden);

for (const layout of kLayouts) {
  test(`on a ${layout.name} keyboard the question types what its keys say, and the clock starts with it`, async () => {
    const page = await openPage(rig, "", "07:29:50");
    try {
      for (const key of layout.keys) await pressLayoutKey(page.cdp, key);
      await until(async () => (await answerShown(page)) === "07:30 quit", `"07:30 quit" in the input`);
      await pressLayoutKey(page.cdp, k("Enter", "Enter"));
      // Keys take no virtual time: the clock runs as velm-record's from the start.
      const origin = await page.origin();
      const run = await record(["--start", "07:29:50", "--until", "+12", "--snap", "+11.3={dir}/s.png"], ["07:30", "quit"]);
      try {
        await page.advanceTo(origin + 11300);
        assert.equal(firstDifference(await page.screen(), readPng(run.path("s.png"))), "");
      } finally {
        run.cleanup();
      }
      assert.deepEqual(page.log, []);
    } finally {
      await page.close();
    }
  });
}

test("Shift and Caps Lock type the letter's case as the layout gives it; a character outside the screen's set types nothing", async () => {
  // What the layout reports for the Q key: plain "q"; with Shift "Q"; with
  // Caps Lock "Q"; with Shift and Caps Lock "q". French unshifted 2 is "é"
  // (in code page 437); German AltGr+E is "€" (not in it).
  const page = await openPage(rig, "", "12:00:00");
  try {
    const cases = [
      { press: k("q", "KeyQ"), answer: "q" },
      { press: k("Q", "KeyQ", shift), answer: "qQ" },
      { press: k("Q", "KeyQ"), answer: "qQQ" },  // Caps Lock on
      { press: k("q", "KeyQ", shift), answer: "qQQq" },  // and Shift with it
      { press: k("é", "Digit2"), answer: "qQQqé" },
      { press: k("€", "KeyE"), answer: "qQQqé" },
      { press: k("1", "Digit1", shift), answer: "qQQqé1" },
    ];
    // The input shows the program's answer (a key the screen cannot show
    // leaves it as it was, which the press after it shows).
    for (const { press, answer } of cases) {
      await pressLayoutKey(page.cdp, press);
      await until(async () => (await answerShown(page)) === answer, `"${answer}" after ${press.key}`);
    }
  } finally {
    await page.close();
  }
});

// The page's key handler ran before these; each press is kept, with
// whether the page kept it from the browser (defaultPrevented).
function watchKeys() {
  window.velmKeys = [];
  window.addEventListener("keydown", (event) => window.velmKeys.push([event.key, event.defaultPrevented]));
}

test("the browser's keys stay the browser's: Tab, F5, F12, Alt+Left, Ctrl+R neither end the clock nor are kept from it", async () => {
  const page = await openPage(rig, "?quiet", "12:00:00", { before: watchKeys });
  try {
    const browserKeys = [
      k("Tab", "Tab"), k("F5", "F5"), k("F12", "F12"), k("ArrowLeft", "ArrowLeft", { alt: true }),
      k("r", "KeyR", { ctrl: true }), k("Tab", "Tab", shift),
    ];
    for (const key of browserKeys) {
      await pressLayoutKey(page.cdp, key);
      await page.advance(1000);
    }
    await page.advance(8000);  // past the chime and pictograms a key would start
    assert.equal(await ended(page), false, "a browser's key ended the clock");
    const seen = await page.page.evaluate(() => window.velmKeys);
    assert.deepEqual(seen, browserKeys.map((key) => [key.key, false]));
    // A key of the console's is kept from the browser, and ends the clock.
    await pressLayoutKey(page.cdp, k("a", "KeyA"));
    await page.advance(10000);
    assert.deepEqual((await page.page.evaluate(() => window.velmKeys)).at(-1), ["a", true]);
    assert.equal(await ended(page), true);
  } finally {
    await page.close();
  }
});

test("Tab reaches the page's buttons, whose Enter is theirs; the other keys still end the clock", async () => {
  const page = await openPage(rig, "?quiet", "12:00:00");
  try {
    const focused = () => page.page.evaluate(() => document.activeElement?.id ?? "");
    const seen = [];
    for (let i = 0; i < 6 && (await focused()) !== "fullscreen"; ++i) {
      await pressLayoutKey(page.cdp, k("Tab", "Tab"));
      seen.push(await focused());
    }
    assert.equal(await focused(), "fullscreen", `Tab went to ${seen.join(", ")}`);
    const box = await page.page.evaluate(() => {
      const button = document.getElementById("fullscreen");
      const r = button.getBoundingClientRect();
      return { inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight && r.width > 0,
               opacity: getComputedStyle(button).opacity, visibility: getComputedStyle(button).visibility };
    });
    assert.deepEqual(box, { inside: true, opacity: "1", visibility: "visible" });
    await pressLayoutKey(page.cdp, k("Enter", "Enter"));
    await page.advance(8000);
    assert.equal(await ended(page), false, "the button's Enter ended the clock");
    await pressLayoutKey(page.cdp, k("x", "KeyX"));
    await page.advance(10000);
    assert.equal(await ended(page), true, "a letter with the button focused did not end the clock");
  } finally {
    await page.close();
  }
});
