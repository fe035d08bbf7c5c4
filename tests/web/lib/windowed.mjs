// The page in a real browser window: Debian's full Chromium (a headless one
// shows every tab, so none is ever hidden) in a private Xvfb, with the
// browser's own throttling of hidden tabs as a person's browser has it (the
// flags with which puppeteer turns it off are left out) and its grace period
// before the once-a-minute throttling of timers asked down to 10 s, and
// nothing of the desktop the tests run from but this X server (its sound to
// no device). Also a tap on when the page's sound begins, by the context's
// own clock.
//
// VELM_CHROMIUM_FULL names the browser when it is not /usr/bin/chromium.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { browserEnvironment } from "./rig.mjs";

const kFlagsThatStopThrottling = [
  "--disable-background-timer-throttling",
  "--disable-backgrounding-occluded-windows",
  "--disable-renderer-backgrounding",
];

// A private X server on a free display: { display, stop }.
function startXvfb(width, height) {
  return new Promise((done, failed) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"],
                         { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    let said = "";
    server.stdio[3].on("data", (data) => {
      said += data;
      if (said.includes("\n")) {
        done({ display: ":" + said.trim(), stop: () => server.kill() });
      }
    });
    server.once("error", failed);
    server.once("exit", (code) => failed(new Error(`Xvfb ended (${code}) before it named its display`)));
  });
}

// The full browser in a window of `width` x `height` on a private X server,
// its local time in `timezone`: { browser, close }.
export async function startWindowedBrowser({ width = 1800, height = 1400, timezone = "UTC" } = {}) {
  const executablePath = process.env.VELM_CHROMIUM_FULL ?? "/usr/bin/chromium";
  if (!existsSync(executablePath)) throw new Error("no Chromium: scripts/install-deps.sh --test installs it");
  const x = await startXvfb(width + 200, height + 200);
  const runtime = mkdtempSync(join(tmpdir(), "velm-browser-"));
  const args = [
    "--autoplay-policy=no-user-gesture-required",
    "--disable-audio-output",
    `--window-size=${width},${height}`,
    "--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/10," +
      "QuickIntensiveWakeUpThrottlingAfterLoading:grace_period_seconds_loaded/10",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium's sandbox refuses root
  try {
    const browser = await puppeteer.launch({
      executablePath,
      headless: false,
      defaultViewport: null,
      ignoreDefaultArgs: kFlagsThatStopThrottling,
      args,
      // A home of its own too: the full browser keeps its crash reports
      // under ~/.config/chromium whatever its profile.
      env: { ...browserEnvironment(runtime), HOME: runtime, DISPLAY: x.display, TZ: timezone },
    });
    return {
      browser,
      async close() {
        await browser.close();
        x.stop();
        rmSync(runtime, { recursive: true, force: true });
      },
    };
  } catch (e) {
    x.stop();
    rmSync(runtime, { recursive: true, force: true });
    throw e;
  }
}

// Run in the page before its scripts: window.velmOnsets gets the wall-clock
// time (ms since the epoch) at which each sound the page plays begins after
// silence (a render quantum or more of it), as the
// context renders it. An audio worklet on the destination's bus reads every
// render quantum on the audio thread and posts each onset's context time;
// the page maps it to the wall clock through the context's output timestamp
// as the message comes (soon after: the context runs on through a sound).
export function recordOnsets() {
  window.velmOnsets = [];
  const code = `registerProcessor("velm-onsets", class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.loud = false;
    }
    process(inputs) {
      const channel = inputs[0][0];
      const loud = channel !== undefined && channel.some((x) => Math.abs(x) > 0.01);
      if (loud && !this.loud) {
        this.port.postMessage(currentTime + channel.findIndex((x) => Math.abs(x) > 0.01) / sampleRate);
      }
      this.loud = loud;
      return true;
    }
  });`;
  const module = URL.createObjectURL(new Blob([code], { type: "application/javascript" }));
  const buses = new WeakMap();
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      let bus = buses.get(target);
      if (!bus) {
        const context = target.context;
        bus = context.createGain();
        buses.set(target, bus);
        context.audioWorklet.addModule(module).then(() => {
          const tap = new AudioWorkletNode(context, "velm-onsets", { channelCount: 1, channelCountMode: "explicit" });
          tap.port.onmessage = (event) => {
            const stamp = context.getOutputTimestamp();
            const wall = performance.timeOrigin + stamp.performanceTime + (event.data - stamp.contextTime) * 1000;
            window.velmOnsets.push(wall);
          };
          connect.call(bus, tap);
          connect.call(tap, target);  // a worklet runs only while connected; its output is silence
        });
      }
      connect.call(this, bus);
    }
    return connect.call(this, target, ...rest);
  };
}
