// The page as one that is kept: its folder holds only what is served, it is
// served on the same address from one run to the next, its manifest parses
// and Chromium finds it installable, its icons are the desktop's bell, and
// its service worker lets a reload start the clock with the server gone,
// until a new build's worker replaces the cache.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import puppeteer from "puppeteer-core";
import { PNG } from "pngjs";
import { serveFolder } from "../../scripts/serve_web.mjs";
import { binDir, browserEnvironment, browserPath, webDir } from "./lib/rig.mjs";

const root = resolve(fileURLToPath(import.meta.url), "../../..");
const run = promisify(execFile);

// Every file under `dir`, as paths relative to it.
function filesUnder(dir) {
  const found = [];
  const walk = (at) => {
    for (const entry of readdirSync(at, { withFileTypes: true })) {
      const path = join(at, entry.name);
      if (entry.isDirectory()) walk(path);
      else found.push(relative(dir, path));
    }
  };
  walk(dir);
  return found.sort();
}

// The files a built service worker keeps, and the name of its cache.
function workerOf(dir) {
  const text = readFileSync(join(dir, "service-worker.js"), "utf8");
  const list = text.match(/const kFiles = \[([^\]]*)\]/)[1];
  return {
    cache: text.match(/const kCache = "([^"]+)"/)[1],
    files: [...list.matchAll(/"([^"]+)"/g)].map((m) => m[1]),
  };
}

let browser;
let runtime;
before(async () => {
  runtime = mkdtempSync(join(tmpdir(), "velm-browser-"));
  const args = ["--disable-audio-output"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium's sandbox refuses root
  browser = await puppeteer.launch({ executablePath: browserPath(), args, env: browserEnvironment(runtime) });
});
after(async () => {
  await browser?.close();
  if (runtime) rmSync(runtime, { recursive: true, force: true });
});

test("the page's folder holds what its service worker keeps, the worker itself and nothing else", () => {
  const { files } = workerOf(webDir);
  assert.deepEqual(filesUnder(webDir), [...files, "service-worker.js"].sort());
  for (const file of ["index.html", "velm.js", "velm.wasm", "velm.webmanifest"]) assert.ok(files.includes(file), file);
});

test("make web-run's server takes the port it is given, or the next free one, and says which", async () => {
  // A port that is free now, then taken by a first server.
  const first = await serveFolder(webDir);
  const taken = Number(new URL(first.url).port);
  const server = spawn(process.execPath, [join(root, "scripts/serve_web.mjs"), webDir, String(taken)],
                       { stdio: ["ignore", "pipe", "inherit"] });
  try {
    const line = await new Promise((done, failed) => {
      let said = "";
      server.stdout.on("data", (data) => {
        said += data;
        if (said.includes("\n")) done(said.split("\n")[0]);
      });
      server.once("exit", (code) => failed(new Error(`the server ended (${code}): ${said}`)));
    });
    const url = line.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    assert.ok(url, line);
    const port = Number(url[1]);
    assert.ok(port > taken && port <= taken + 20, line);
    assert.match(line, new RegExp(`port ${taken} is taken`));
    const page = await fetch(`http://127.0.0.1:${port}/index.html`);
    assert.equal(page.status, 200);
    // Once the port is free again, a server given it takes it.
    await new Promise((done) => first.server.close(done));
    const again = await serveFolder(webDir, taken);
    assert.equal(Number(new URL(again.url).port), taken);
    await new Promise((done) => again.server.close(done));
  } finally {
    server.kill();
    if (first.server.listening) first.server.close();
  }
});

test("the manifest parses, Chromium finds the page installable, and every icon is the desktop's bell", async () => {
  const { server, url } = await serveFolder(webDir);
  const page = await browser.newPage();
  try {
    await page.goto(url + "index.html?quiet", { waitUntil: "load" });
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send("Page.getAppManifest");
    assert.equal(manifest.url, url + "velm.webmanifest");
    assert.deepEqual(manifest.errors, []);
    const data = JSON.parse(manifest.data);
    // The manifest as Chromium took it, against what an installable page
    // needs: a name, its start in its scope, a display of an app's own, and
    // an icon of 144 x 144 or more. (Chromium 156's own list of what stops
    // an install is empty for any page, one without a manifest too.)
    const taken = manifest.manifest;
    assert.equal(taken.name, "VELM Clock & Alarm");
    assert.equal(taken.startUrl, url);
    assert.ok(taken.startUrl.startsWith(taken.scope));
    assert.ok(["kStandalone", "kFullscreen"].includes(taken.display), taken.display);
    assert.equal(taken.themeColor, "rgba(0,0,0,1)");
    assert.equal(taken.backgroundColor, "rgba(0,0,0,1)");
    assert.ok(taken.icons.some((icon) => Number(icon.sizes.split("x")[0]) >= 144), JSON.stringify(taken.icons));
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);

    // The manifest's icons and the page's favicons, each the desktop's icon of its size.
    const favicons = await page.evaluate(() =>
      [...document.querySelectorAll("link[rel~=icon], link[rel=apple-touch-icon]")].map((l) => ({
        src: l.getAttribute("href"),
        sizes: l.getAttribute("sizes"),
      })));
    assert.ok(favicons.length > 0);
    const desktopSizes = readdirSync(join(binDir, "icons")).map((d) => Number(d.split("x")[0])).sort((a, b) => a - b);
    const manifestSizes = data.icons.map((icon) => Number(icon.sizes.split("x")[0])).sort((a, b) => a - b);
    assert.deepEqual(manifestSizes, desktopSizes);
    for (const icon of [...data.icons, ...favicons]) {
      const png = PNG.sync.read(readFileSync(join(webDir, icon.src)));
      if (icon.sizes) assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
      const desktop = PNG.sync.read(readFileSync(join(binDir, "icons", `${png.width}x${png.height}`, "velm.png")));
      assert.equal(png.width, png.height, icon.src);
      for (let i = 0; i < png.data.length; i += 4) {
        const a = [...png.data.subarray(i, i + 4)];
        const b = [...desktop.data.subarray(i, i + 4)];
        // A transparent pixel's colour is no part of the picture.
        if (a[3] === 0 && b[3] === 0) continue;
        assert.deepEqual(a, b, `${icon.src}: pixel ${(i / 4) % png.width},${Math.floor(i / 4 / png.width)}`);
      }
    }
  } finally {
    await page.close();
    await new Promise((done) => server.close(done));
  }
});

// Whether the program runs: its page object is there and the canvas shows
// more than black (the banner, then the clock).
async function clockRuns(page) {
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.velm !== undefined, { timeout: 20000 });
  await page.waitForFunction(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;
    return false;
  }, { timeout: 20000, polling: 200 });
}

// The names of the page's caches and, for each, its files (as paths).
const caches = (page) => page.evaluate(async () => {
  const kept = {};
  for (const name of await window.caches.keys()) {
    const cache = await window.caches.open(name);
    kept[name] = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
  }
  return kept;
});

test("with the server stopped a reload still starts the clock, and a new build's worker replaces the cache", async () => {
  // A copy of the page, so that a second build can be made of it.
  const dir = mkdtempSync(join(tmpdir(), "velm-kept-"));
  cpSync(webDir, dir, { recursive: true });
  const first = workerOf(dir);
  let { server, url } = await serveFolder(dir);
  const port = Number(new URL(url).port);
  const stop = () => new Promise((done) => {
    server.close(done);
    server.closeAllConnections();
  });
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.goto(url + "index.html?07:30+quiet", { waitUntil: "load" });
    await clockRuns(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    assert.deepEqual(await caches(page), { [first.cache]: [...first.files].sort() });

    await stop();
    for (const address of ["index.html?07:30+quiet", "index.html?12:00", ""]) {
      await page.goto(url + address, { waitUntil: "load" });
      await clockRuns(page);
    }
    assert.deepEqual(errors, []);

    // A new build on the same address: another style sheet, and the
    // worker written for it as the build writes it.
    writeFileSync(join(dir, "page.css"), readFileSync(join(dir, "page.css"), "utf8") + "\n/* the next build */\n");
    await run("cmake", [`-DDIR=${dir}`, `-DFILES=${first.files.join(",")}`,
                        `-DTEMPLATE=${join(root, "src/web/service-worker.js.in")}`,
                        `-DOUT=${join(dir, "service-worker.js")}`, "-P", join(root, "cmake/service_worker.cmake")]);
    const second = workerOf(dir);
    assert.notEqual(second.cache, first.cache);
    ({ server, url } = await serveFolder(dir, port));
    assert.equal(Number(new URL(url).port), port);
    await page.goto(url + "index.html?quiet", { waitUntil: "load" });
    await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.update()));
    await page.waitForFunction(async (name) => {
      const names = await window.caches.keys();
      return names.length === 1 && names[0] === name;
    }, { timeout: 20000, polling: 200 }, second.cache);
    await stop();
    await page.goto(url + "index.html?quiet", { waitUntil: "load" });
    await clockRuns(page);
    const style = await page.evaluate(() => fetch("page.css").then((r) => r.text()));
    assert.match(style, /the next build/);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    if (server.listening) await stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
