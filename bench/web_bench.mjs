// The page's cost in headless Chromium, beside two reference pages: one that
// redraws a 640 x 350 canvas at the same size once a second
// (web_reference.html), QUIET's yardstick, and the tick floor, the same
// canvas with a 5 ms square-wave tick a second through one AudioContext that
// runs all along (web_tick_floor.html), the simplest ticking page and the
// ticking clock's yardstick: for each, in a browser of its own, the CPU time and the wake-ups (context
// switches) of the renderer and of the rest of the browser over SECONDS
// (default 30) after the start-up show, per minute, from /proc's schedstat
// and status of every thread of every process of the browser. Also the time
// from navigation to the page's first frame, and the size of the script and
// the module, gzipped.
//
//   node bench/web_bench.mjs [BUILD_WEB [SECONDS]]      (after make web)
//
// VELM QUIET runs at ?quiet and VELM ticking at ?x (a tail without options:
// no colon, neither word), each after a click, as the reference page gets
// one, so that every page has had the same user activation; "ticking,
// asked" is the ticking clock started through its question with Enter,
// pressed once the question is on the screen (a key before the program runs
// reaches no one, and the question alone would be measured). Each row also
// counts the sounds the page started (AudioBufferSourceNode.start) and the
// ones that played to their end or to their stop (the source's ended event)
// in the SECONDS: a ticking page must play every tick, 60 a minute. The
// browser is chromium-headless-shell (or VELM_CHROMIUM), with --no-sandbox
// as root.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { serveFolder } from "../scripts/serve_web.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../tests/web/package.json"));
const puppeteer = require("puppeteer-core");

const webDir = resolve(process.argv[2] ?? join(here, "../build-web"));
const seconds = Number(process.argv[3] ?? 30);
const kSettle = 14000;  // the start-up show is over

function browserPath() {
  const found = [process.env.VELM_CHROMIUM, "/usr/bin/chromium-headless-shell", "/usr/bin/chromium"]
    .find((p) => p && existsSync(p));
  if (!found) throw new Error("no headless Chromium (scripts/install-deps.sh --test)");
  return found;
}

// Every process under `pid` (itself included).
function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const all = [];
  const walk = (p) => {
    all.push(p);
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return all;
}

const isRenderer = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer");
  } catch {
    return false;
  }
};

// CPU nanoseconds and context switches of every thread of `pids`.
function usage(pids) {
  let cpu = 0;
  let switches = 0;
  for (const pid of pids) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        cpu += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
        const status = readFileSync(`/proc/${pid}/task/${task}/status`, "utf8");
        for (const key of ["voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"]) {
          switches += Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, "m"))[1]);
        }
      } catch {}
    }
  }
  return { cpu, switches };
}

async function measure(name, url, start) {
  const args = ["--autoplay-policy=no-user-gesture-required"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: browserPath(), args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 960 });
    await page.evaluateOnNewDocument(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...a) {
        if (!window.firstFrame) window.firstFrame = performance.now();
        return put.apply(this, a);
      };
      window.sounds = 0;
      window.played = 0;
      if (typeof AudioBufferSourceNode !== "undefined") {
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (...a) {
          ++window.sounds;
          this.addEventListener("ended", () => ++window.played);
          return start.apply(this, a);
        };
      }
    });
    await page.goto(url);
    if (start) await start(page);
    await new Promise((done) => setTimeout(done, kSettle));
    const firstFrame = await page.evaluate(() => window.firstFrame);
    const tree = processTree(browser.process().pid);
    const renderers = tree.filter(isRenderer);
    const others = tree.filter((p) => !renderers.includes(p));
    const [soundsBefore, playedBefore] = await page.evaluate(() => [window.sounds, window.played]);
    const before = [usage(renderers), usage(others)];
    await new Promise((done) => setTimeout(done, seconds * 1000));
    const after = [usage(renderers), usage(others)];
    const [soundsAfter, playedAfter] = await page.evaluate(() => [window.sounds, window.played]);
    const sounds = soundsAfter - soundsBefore;
    const played = playedAfter - playedBefore;
    // Still running: the page's clock has moved on.
    const screenTime = await page.evaluate(() => performance.now());
    if (!(screenTime > kSettle + seconds * 900)) throw new Error(`${name}: the page stopped`);
    const perMinute = (i, key) => ((after[i][key] - before[i][key]) * 60) / seconds;
    return {
      name,
      processes: `${renderers.length} + ${others.length}`,
      firstFrameMs: Math.round(firstFrame),
      soundsPerMin: Math.round((sounds * 60) / seconds),
      playedPerMin: Math.round((played * 60) / seconds),
      rendererCpuMsPerMin: Math.round(perMinute(0, "cpu") / 1e6),
      browserCpuMsPerMin: Math.round(perMinute(1, "cpu") / 1e6),
      rendererWakeupsPerMin: Math.round(perMinute(0, "switches")),
      browserWakeupsPerMin: Math.round(perMinute(1, "switches")),
    };
  } finally {
    await browser.close();
  }
}

const gz = (file) => gzipSync(readFileSync(join(webDir, file)), { level: 9 }).length;
const size = gz("velm.js") + gz("velm.wasm");
const { server, url } = await serveFolder(webDir);
const reference = await serveFolder(here);
try {
  const click = (page) => page.mouse.click(5, 5);
  const rows = [
    await measure("reference", reference.url + "web_reference.html", click),
    await measure("tick floor", reference.url + "web_tick_floor.html", click),
    await measure("VELM QUIET", url + "index.html?quiet", click),
    await measure("VELM ticking", url + "index.html?x", click),
    await measure("VELM ticking, asked", url + "index.html", async (page) => {
      await page.waitForFunction(() => window.firstFrame !== undefined, { timeout: 20000 });
      await page.keyboard.press("Enter");
    }),
  ];
  const [ref, floor, quiet, ticking] = rows;
  for (const row of [floor, ...rows.slice(3)]) {
    if (row.soundsPerMin === 0) throw new Error(`${row.name}: the page started no sound, so it did not tick`);
  }
  console.log(`over ${seconds} s after the start-up show, per minute (CPU in ms of one core):`);
  console.table(rows);
  const total = (r) => r.rendererCpuMsPerMin + r.browserCpuMsPerMin;
  const ratio = (a, b) => (total(a) / total(b)).toFixed(2);
  // Every tick: 60 a minute, give or take the one a window's edge may cut.
  const everyTick = (r) => (Math.abs(r.playedPerMin - 60) <= Math.ceil(60 / seconds)
    ? "every tick played" : `${r.playedPerMin} of 60 ticks a minute played`);
  console.log(`QUIET: ${ratio(quiet, ref)} x the reference's CPU (target <= 1.25)`);
  console.log(`ticking: ${ratio(ticking, floor)} x the tick floor's CPU, ${everyTick(ticking)} ` +
              `(target <= 1.25, every tick played); ${ratio(ticking, ref)} x the reference's`);
  console.log(`the tick floor: ${ratio(floor, ref)} x the reference's CPU, ${everyTick(floor)}`);
  console.log(`first frame of the banner: ${quiet.firstFrameMs} ms after navigation (target <= 500)`);
  console.log(`velm.js + velm.wasm gzipped: ${(size / 1024).toFixed(1)} KiB (target <= 300 KB)`);
} finally {
  server.close();
  reference.server.close();
}
