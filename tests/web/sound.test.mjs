// The page's sound: what it schedules is the sound of the WAV that
// velm-record writes for the same run (the same band-limited square wave on
// the same tone grid, its ticks and alarm within a thirty-second of a tick)
// over the start-up and across an alarm; what reaches
// the speaker is a square wave at the tone log's pitches; the page waits for
// a click before it sounds, and a browser without Web Audio gets a silent
// clock and one line.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { openAlignedPage, openPage, readToneLog, record, startRig } from "./lib/rig.mjs";
import { recordDestination, recordScheduled, removeWebAudio, suspendAudioAtStart } from "./lib/audio_tap.mjs";

let rig;
before(async () => {
  rig = await startRig();
});
after(async () => {
  await rig?.close();
});

// The samples of a 16-bit mono WAV file.
function readWav(file) {
  const bytes = readFileSync(file);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString("ascii", at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === "data") return new Int16Array(bytes.buffer.slice(bytes.byteOffset + at + 8, bytes.byteOffset + at + 8 + size));
    at += 8 + size + (size % 2);
  }
  throw new Error(`${file} has no data chunk`);
}

// The stretches of sound in a run, [from, to) in samples, parted by 10 ms
// of silence.
function stretches(samples) {
  const found = [];
  let from = -1;
  let zeros = 0;
  for (let i = 0; i < samples.length; ++i) {
    if (samples[i] !== 0) {
      if (from < 0) from = i;
      zeros = 0;
    } else if (from >= 0 && ++zeros >= 480) {
      found.push([from, i - zeros + 1]);
      from = -1;
    }
  }
  if (from >= 0) found.push([from, samples.length]);
  return found;
}

// The page's sound, as the grid's samples, beside velm-record's WAV of the
// same run. From the second tick on, each sound follows a turn of the wall
// clock's second, which the page's clocks (on virtual time) turn where
// velm-record's do; but a timer keeps whole milliseconds and the page's
// wall clock too, so the page may queue such a tone a thirty-second of a
// tick (83 samples) either side of velm-record's: those stretches begin
// within that, last as long to a sample or two (a stretch of several tones,
// to one thirty-second), and have its pitches. The
// start-up show and the first tick follow the program's own waits from its
// start, and the page's first wait takes longer than it asks (2 ms asked,
// 11 ms taken, on virtual time too): those stretches begin within 15 ms of
// velm-record's and last as long within 15 ms. Every stretch has
// velm-record's pitches, 10 ms by 10 ms.
test("the page schedules velm-record's tones over the start-up, the ticks and an alarm", async () => {
  const page = await openAlignedPage(rig, "?07:30", "07:29:45", { before: recordScheduled });
  const origin = await page.origin();
  const seconds = 23;  // the alarm's first pass begins at +14.5 s and takes 6.6 s
  await page.advanceTo(origin + seconds * 1000);
  const scheduled = await page.page.evaluate(() => window.velmScheduled);
  const run = await record(["--start", "07:29:45", "--until", `+${seconds}`, "--wav", "{dir}/run.wav",
                            "--tones", "{dir}/tones.csv"], ["07:30"]);
  try {
    const rate = 48000;
    const wav = Array.from(readWav(run.path("run.wav")).slice(0, -480));  // its last 10 ms fade out
    const heard = new Array(wav.length).fill(0);
    for (const { first, samples, end } of scheduled) {
      const until = Math.min(heard.length, end ?? Infinity);
      samples.forEach((v, i) => {
        if (first + i >= 0 && first + i < until) heard[first + i] += v;
      });
    }
    // The timeline is tied anew only where the context was suspended (its
    // time stood still) or a sound came too late for it (it then starts
    // its 20 ms lead from the context's clock, or at it while the context
    // waits to resume): a tie that moved anywhere else would shift a sound
    // against the one before it.
    for (let i = 1; i < scheduled.length; ++i) {
      const [before, now] = [scheduled[i - 1], scheduled[i]];
      if (now.base === before.base) continue;
      const lateTie = Math.abs(now.ahead - 0.02) < 1e-6 || Math.abs(now.ahead) < 1e-6;
      assert.ok(now.suspends > before.suspends || lateTie,
                `sound ${i} (grid sample ${now.first}) moves the tie by ${(now.base - before.base) * 1000} ms`);
    }
    const expected = stretches(wav);
    const actual = stretches(heard);
    // Sound begins once the AudioContext runs, just after the start.
    while (actual.length > 0 && expected.length > 0 && expected[0][1] < actual[0][0] && actual[0][0] < rate) {
      expected.shift();
    }
    const ms = (samples) => ((samples * 1000) / rate).toFixed(1);
    assert.equal(actual.length, expected.length, "as many stretches of sound as velm-record's");
    const window = rate / 100;
    const kGridSamples = Math.ceil((rate * 2048) / 1193182);  // a thirty-second of a clock tick
    const firstTick = expected.findIndex(([from, to]) => to - from < rate / 100);
    assert.ok(firstTick > 0, "a tick after the start-up show");
    for (const [i, [from, to]] of expected.entries()) {
      const [pageFrom, pageTo] = actual[i];
      const where = `the stretch at ${ms(from)} ms`;
      // A tick is one tone and keeps its length to a sample or two; a longer
      // stretch is several tones, each queued after a wait of its own, so
      // its end may fall one thirty-second from velm-record's as its start
      // may.
      const oneTone = to - from < rate / 100;
      const [startWithin, lengthWithin] =
          i > firstTick ? [kGridSamples, oneTone ? 2 : kGridSamples + 2] : [rate * 0.015, rate * 0.015];
      assert.ok(Math.abs(pageFrom - from) <= startWithin, `${where} begins at ${ms(pageFrom)} ms on the page`);
      assert.ok(Math.abs(pageTo - pageFrom - (to - from)) <= lengthWithin,
                `${where} lasts ${ms(to - from)} ms, on the page ${ms(pageTo - pageFrom)} ms`);
      let matching = 0;
      let windows = 0;
      for (let at = 0; at + window <= Math.min(to - from, pageTo - pageFrom); at += window, ++windows) {
        const want = pitchOf(wav, rate, from + at, from + at + window);
        const got = pitchOf(heard, rate, pageFrom + at, pageFrom + at + window);
        if (Math.abs(got - want) <= Math.max(want * 0.03, 1)) ++matching;
      }
      assert.ok(matching >= windows * 0.9, `${where}: ${matching} of ${windows} windows have velm-record's pitch`);
    }
    // The stretches hold the chime, ticks before the alarm, and the alarm.
    const tones = readToneLog(run.path("tones.csv"));
    assert.ok(tones.some((t) => t.frequency === 383), "a tick in the log");
    assert.ok(tones.some((t) => t.frequency >= 2000 && t.frequency <= 2121), "the alarm's warble in the log");
    assert.ok(expected.some(([from, to]) => from > 14 * rate && to - from > 6 * rate), "the alarm's stretch");
  } finally {
    run.cleanup();
    await page.close();
  }
});

// The pitch of a square wave in samples from..to: the zero crossings
// between the first and the last, two a period.
function pitchOf(samples, rate, from, to) {
  let first = -1;
  let last = -1;
  let crossings = 0;
  for (let i = from + 1; i < to; ++i) {
    if ((samples[i - 1] < 0) !== (samples[i] < 0)) {
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  return crossings < 3 ? 0 : ((crossings - 1) / 2) * (rate / (last - first));
}

// The longest time, in seconds, for which windows of 40 ms in a row have
// the pitch `hz` (within 2 %) and lie on a square wave's two levels.
function longestSquareAt(samples, rate, hz) {
  const window = Math.round(rate * 0.04);
  let run = 0;
  let best = 0;
  for (let from = 0; from + window <= samples.length; from += window) {
    const part = samples.slice(from, from + window);
    const level = part.map(Math.abs).sort((a, b) => a - b)[Math.floor(window / 2)];
    const flat = part.filter((x) => Math.abs(Math.abs(x) - level) < level * 0.1).length / window;
    const square = level > 0.01 && flat > 0.8 && Math.abs(pitchOf(part, rate, 0, window) - hz) < hz * 0.02;
    run = square ? run + 1 : 0;
    best = Math.max(best, run);
  }
  return (best * window) / rate;
}

test("what reaches the speaker is a square wave at the tone log's pitches", async () => {
  // Real time: the destination is fed by the audio device's clock.
  const page = await rig.browser.newPage();
  await page.evaluateOnNewDocument(recordDestination);
  await page.goto(rig.url + "index.html?quiet");
  // The page suspends its AudioContext while nothing sounds, and the tap
  // hears only while it runs: what it keeps is the sound without the
  // silences between. The chime is over within the first seconds.
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.velm?.audio, { timeout: 20000 });
  await new Promise((done) => setTimeout(done, 3000));
  const { heard, rate } = await page.evaluate(() => ({ heard: window.velmHeard.slice(), rate: Module.velm.audio.sampleRate }));
  await page.close();
  // velm-record's tones for the same start: the chime's long body tone and
  // the run of equal tones of its ending, each heard as a square wave at
  // its pitch for (nearly) its length.
  const run = await record(["--until", "+2", "--tones", "{dir}/tones.csv"], ["quiet"]);
  const tones = readToneLog(run.path("tones.csv"));
  run.cleanup();
  const unit = 2048 / 1193182;
  const body = tones.findIndex((t) => t.length >= 100);
  const ending = tones.slice(body + 1).filter((t) => t.frequency === tones[body + 1].frequency);
  const expected = [
    { hz: tones[body].frequency, seconds: tones[body].length * unit },
    { hz: ending[0].frequency, seconds: ending.reduce((sum, t) => sum + t.length, 0) * unit },
  ];
  for (const { hz, seconds } of expected) {
    const heardFor = longestSquareAt(heard, rate, hz);
    assert.ok(heardFor >= seconds - 0.085 && heardFor <= seconds + 0.045,
              `a ${hz} Hz square wave is heard for ${heardFor} s, the log has ${seconds} s`);
  }
});

test("until a click allows sound the page says so, and a click is not a key", async () => {
  // Real time: the context's state changes come from the audio device.
  const page = await rig.browser.newPage();
  await page.evaluateOnNewDocument(suspendAudioAtStart);
  await page.goto(rig.url + "index.html?quiet");
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.velm?.audio, { timeout: 20000 });
  const notice = () => page.evaluate(() => {
    const line = document.getElementById("sound-notice");
    return line.hidden ? "" : line.textContent;
  });
  assert.match(await notice(), /cannot sound until you click or tap/);
  await page.mouse.click(320, 240);
  await page.waitForFunction(() => document.getElementById("sound-notice").hidden, { timeout: 5000 });
  // The start-up show goes on: the click did not end the program.
  await new Promise((done) => setTimeout(done, 1000));
  assert.equal(await page.evaluate(() => document.getElementById("ended").hidden), true);
  await page.close();
});

test("without Web Audio the clock is silent and says so once", async () => {
  const page = await openPage(rig, "?07:30", "07:29:50", { before: removeWebAudio });
  await page.advance(20000);
  assert.deepEqual(page.log, ["VELM: this browser has no Web Audio; the clock is silent."]);
  const state = await page.page.evaluate(() => [document.title, document.getElementById("sound-notice").hidden]);
  assert.deepEqual(state, ["Alarm: 07:30", true]);
  await page.close();
});
