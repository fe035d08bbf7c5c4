// The page through a screen reader, as the browser's accessibility tree
// gives it (the DevTools protocol's full tree): the screen's text
// alternative with the time and the alarm, changed at most once a minute;
// the question as a labelled text input whose value is the answer; a live
// region that says the alarm as it starts, as it is over, and the end.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { layoutKey, openPage, pressLayoutKey, startRig, until } from "./lib/rig.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

// The tree's nodes a reader reaches: role, name, value (a text input's
// text, "" when empty) and, for a node that lies in an assertive live
// region, live: true.
async function readerTree(page) {
  const { nodes } = await page.cdp.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const inLive = new Set();
  const mark = (n) => {
    inLive.add(n.nodeId);
    for (const id of n.childIds ?? []) if (byId.has(id)) mark(byId.get(id));
  };
  for (const n of nodes) {
    if ((n.properties ?? []).some((p) => p.name === "live" && p.value.value === "assertive")) mark(n);
  }
  return nodes.filter((n) => !n.ignored).map((n) => ({
    role: n.role?.value,
    name: n.name?.value ?? "",
    value: n.role?.value === "textbox" ? (n.value?.value ?? "") : undefined,
    live: inLive.has(n.nodeId),
  }));
}
const screenName = async (page) => (await readerTree(page)).filter((n) => n.role === "image").map((n) => n.name);
// What the live region holds now: the text in it.
const liveText = async (page) =>
  (await readerTree(page)).filter((n) => n.live && n.role === "StaticText").map((n) => n.name).join(" ");

test("the screen's text alternative tells the time and the alarm, once a minute, and the live region tells the alarm", async () => {
  const page = await openPage(rig, "?07:30", "07:29:20");
  try {
    await page.advance(2000);
    assert.deepEqual(await screenName(page), ["VELM Clock & Alarm: 07:29, alarm at 07:30"]);
    assert.equal(await liveText(page), "");
    // Seconds go by and the name stays: nothing for a reader to hear again.
    for (let i = 0; i < 3; ++i) {
      await page.advance(10000);
      assert.deepEqual(await screenName(page), ["VELM Clock & Alarm: 07:29, alarm at 07:30"], `at +${(i + 1) * 10} s`);
    }
    await page.advance(8000);  // 07:30:00 or just after: the alarm's first pass
    await until(async () => (await liveText(page)) !== "", "the live region to speak");
    assert.equal(await liveText(page), "Alarm: 07:30: the alarm is sounding.");
    assert.deepEqual(await screenName(page), ["VELM Clock & Alarm: 07:30, alarm at 07:30, the alarm is sounding"]);
    await page.advance(70000);  // 07:31:10: the alarm is over
    assert.equal(await liveText(page), "The alarm is over.");
    assert.deepEqual(await screenName(page), ["VELM Clock & Alarm: 07:31, alarm at 07:30"]);
    // A key ends the clock, and the live region says so.
    await pressLayoutKey(page.cdp, layoutKey("a", "KeyA"));
    await page.advance(10000);
    assert.equal(await liveText(page), "The clock has ended. Reload the page to start it again.");
    assert.deepEqual(await screenName(page), ["VELM Clock & Alarm: ended"]);
  } finally {
    await page.close();
  }
});

test("the question is a labelled text input holding the answer; Escape says that no clock was started", async () => {
  const page = await openPage(rig, "", "12:00:00");
  try {
    await page.advance(1000);
    const textbox = async () => (await readerTree(page)).filter((n) => n.role === "textbox");
    assert.deepEqual(await textbox(page), [{
      role: "textbox", name: "Alarm time and options (07:30 QUIT QUIET), Enter for the clock:", value: "", live: false,
    }]);
    for (const key of [layoutKey("0", "Digit0"), layoutKey("7", "Digit7")]) await pressLayoutKey(page.cdp, key);
    await until(async () => (await textbox(page))[0]?.value === "07", "the answer 07 in the tree");
    // The page's controls are there to be reached.
    const tree = await readerTree(page);
    for (const [role, name] of [["button", "Start"], ["button", "Fullscreen"], ["link", "MIT licence"], ["link", "console font notice"]]) {
      assert.ok(tree.some((n) => n.role === role && n.name === name), `no ${role} "${name}"`);
    }
    await pressLayoutKey(page.cdp, layoutKey("Escape", "Escape"));
    await page.advance(2000);
    assert.equal(await liveText(page), "No clock was started. Reload the page to ask again.");
    assert.deepEqual(await textbox(page), []);
  } finally {
    await page.close();
  }
});
