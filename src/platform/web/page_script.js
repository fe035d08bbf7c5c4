// The page's side of the browser platform, in one Emscripten JavaScript
// library (linked with --js-library): the canvas, the clocks, the sleeping
// program's wake-up, the address, the title, the notification, the ended
// line and the Web Audio speaker. The C++ calls the functions declared in
// platform/web/page_script.h; their shared state is one object, VelmPage,
// which the page also shows as Module.velm (its tests read it there).
//
// Library functions are written `function (...) {}`: Emscripten names them
// by rewriting that header. The element ids of index.html are in
// VelmPage.ids alone; the build checks that index.html has each of them.

mergeInto(LibraryManager.library, {
  $VelmPage: {
    // The elements of index.html the page uses, by id.
    ids: {
      screen: "screen",
      soundNotice: "sound-notice",
      ended: "ended",
      fullscreen: "fullscreen",
    },
    element: function (name) {
      return document.getElementById(VelmPage.ids[name]);
    },
  },

  // --- The page -----------------------------------------------------------

  // Takes over the canvas, sets up the sleeping program's wake-up, the
  // sound notice, the Fullscreen button and the lay-out that keeps the
  // canvas at the largest 4:3 size the window holds.
  PageStart__deps: ["$VelmPage"],
  PageStart: function () {
    const v = VelmPage;
    Module.velm = v;
    v.canvas = v.element("screen");
    v.context = v.canvas.getContext("2d", { alpha: false });
    // The grid's zero on a whole millisecond of the page's clock, as the
    // browser's wall clock has no finer steps: where the wall clock's turns
    // fall on the grid is then the same in every run that starts at the
    // same time of day.
    v.origin = Math.ceil(performance.now());
    v.wake = null;
    v.woken = false;
    v.title = document.title;
    v.notice = v.element("soundNotice");
    v.audio = null;
    v.allowed = false;
    v.wakeUp = () => {
      v.woken = true;
      if (v.wake) {
        const wake = v.wake;
        v.wake = null;
        clearTimeout(v.timer);
        wake();
      }
    };
    v.layOut = () => {
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.min(window.innerWidth, (window.innerHeight * 4) / 3));
      const height = (width * 3) / 4;
      v.canvas.style.width = width + "px";
      v.canvas.style.height = height + "px";
      v.canvas.width = Math.max(1, Math.round(width * ratio));
      v.canvas.height = Math.max(1, Math.round(height * ratio));
    };
    v.layOut();
    v.showSoundNotice = () => {
      if (v.notice) v.notice.hidden = !v.audio || v.allowed;
    };
    // A click or a key is the gesture that lets the page sound.
    v.allowSound = () => {
      if (v.audio && !v.allowed) {
        v.audio.resume().then(() => {
          v.allowed = true;
          v.showSoundNotice();
          if (v.sources.size === 0) v.idle();
        }, () => {});
      }
    };
    window.addEventListener("pointerdown", v.allowSound, true);
    window.addEventListener("keydown", v.allowSound, true);
    const fullscreen = v.element("fullscreen");
    if (fullscreen) {
      fullscreen.addEventListener("click", (event) => {
        event.stopPropagation();
        if (document.fullscreenElement) document.exitFullscreen();
        else document.documentElement.requestFullscreen().catch(() => {});
      });
    }
  },

  PageMonotonicMs__deps: ["$VelmPage"],
  PageMonotonicMs: function () {
    return Math.max(0, performance.now() - VelmPage.origin);
  },

  // Milliseconds since local midnight in the browser's time zone.
  PageLocalMs: function () {
    const now = Date.now();
    const offset = new Date(now).getTimezoneOffset() * 60000;
    const day = 86400000;
    return (((now - offset) % day) + day) % day;
  },

  // Sleeps until `ms` have passed or the page wakes the program (a key, a
  // resize); at once when it was woken since the last sleep. The timer is
  // set from a message task, not from the timer that ended the sleep
  // before: browsers hold timers set from within timers, five deep, to 4 ms
  // at the least, which would make the tone queue's waits of a few
  // milliseconds late. (An ASYNCIFY import: the program's stack is unwound
  // while it sleeps.)
  PageSleep__deps: ["$VelmPage"],
  PageSleep: function (ms) {
    const v = VelmPage;
    if (v.woken) {
      v.woken = false;
      return;
    }
    if (!v.channel) {
      v.channel = new MessageChannel();
      v.channel.port1.onmessage = () => {
        if (!v.wake) return;
        v.timer = setTimeout(() => {
          const wake = v.wake;
          v.wake = null;
          if (wake) wake();
        }, v.sleepMs);
      };
    }
    // The program goes on from a promise's reaction, never from within the
    // call that woke it: a key's handler runs inside the program's module.
    Asyncify.handleAsync(async () => {
      await new Promise((resolve) => {
        v.wake = resolve;
        v.sleepMs = ms;
        v.channel.port2.postMessage(0);
      });
      v.woken = false;
    });
  },

  PageWake__deps: ["$VelmPage"],
  PageWake: function () {
    VelmPage.wakeUp();
  },

  // Lays the canvas out again; its pixel size goes to *width, *height.
  PageLayOutCanvas__deps: ["$VelmPage"],
  PageLayOutCanvas: function (width, height) {
    const v = VelmPage;
    v.layOut();
    HEAP32[width >> 2] = v.canvas.width;
    HEAP32[height >> 2] = v.canvas.height;
  },

  // Copies the rectangle (x, y, w, h) of the RGBA pixels at `pixels` (a
  // canvas-sized buffer) onto the canvas; nothing when the canvas is no
  // longer that size.
  PagePutPixels__deps: ["$VelmPage"],
  PagePutPixels: function (pixels, width, height, x, y, w, h) {
    const v = VelmPage;
    if (v.canvas.width !== width || v.canvas.height !== height) return;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    v.context.putImageData(new ImageData(bytes, width, height), 0, 0, x, y, w, h);
  },

  // The query of the page's address, decoded (without the "?", "+" as a
  // blank); its length in UTF-8 bytes, written to `out` when it fits `size`.
  PageAddressQuery: function (out, size) {
    const search = window.location.search;
    const query = (search.startsWith("?") ? search.slice(1) : search).split("+").join(" ");
    let text;
    try {
      text = decodeURIComponent(query);
    } catch (e) {
      text = query; // a stray "%": the address as it stands
    }
    const length = lengthBytesUTF8(text);
    if (length + 1 <= size) stringToUTF8(text, out, size);
    return length;
  },

  // The page's title while the alarm sounds, and back.
  PageSetTitle: function (text) {
    document.title = UTF8ToString(text);
  },
  PageRestoreTitle__deps: ["$VelmPage"],
  PageRestoreTitle: function () {
    document.title = VelmPage.title;
  },

  // One notification, when the person has allowed the page to show them.
  PageNotify: function (summary, body) {
    if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
    try {
      new Notification(UTF8ToString(summary), { body: UTF8ToString(body) });
    } catch (e) {
      console.log("VELM: the alarm was not shown as a notification (" + e + ")");
    }
  },

  // The line that says the clock has ended and how to start it again.
  PageShowEnded__deps: ["$VelmPage"],
  PageShowEnded: function () {
    const v = VelmPage;
    window.removeEventListener("pointerdown", v.allowSound, true);
    window.removeEventListener("keydown", v.allowSound, true);
    if (v.notice) v.notice.hidden = true;
    const ended = v.element("ended");
    if (ended) ended.hidden = false;
    document.title = v.title;
    document.body.classList.add("ended");
  },

  // --- The speaker ---------------------------------------------------------

  // The AudioContext's sample rate once the page has made one, or 0 when
  // the browser has no Web Audio (said once in its console).
  AudioOpen__deps: ["$VelmPage"],
  AudioOpen: function () {
    const v = VelmPage;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      console.log("VELM: this browser has no Web Audio; the clock is silent.");
      return 0;
    }
    try {
      v.audio = new Context({ sampleRate: 48000 });
    } catch (e) {
      console.log("VELM: Web Audio could not start (" + e + "); the clock is silent.");
      return 0;
    }
    v.sources = new Set();
    // The timeline's tie to the monotonic clock (context time minus clock
    // time), null when untied. It stays while the context runs, across
    // short silences too: tying it anew reads the context's clock, which
    // moves in steps of its device's buffer, so a tone that followed a gap
    // of a few milliseconds (a program late under load) would overlap the
    // sound before it or leave a gap of its own. A suspended context's time
    // stands still, so the tie ends with each suspend.
    v.audioBase = null;
    // Allowed once it has run: the browser let the page sound (at once, or
    // after a click or a key). From then on the page suspends the context
    // as soon as nothing sounds, so that its audio thread does not render
    // silence between ticks, and resumes it for the next sound: a tick
    // keeps it running for its own few milliseconds only (AudioPlay).
    v.allowed = false;
    v.suspending = false; // the promise of a suspend asked for and not yet done
    v.resumeTimer = null; // the resume that waits out a sound's lead
    v.audio.onstatechange = () => {
      if (!v.audio || v.audio.state !== "running") return;
      v.allowed = true;
      v.showSoundNotice();
      if (v.sources.size === 0) v.idle();
    };
    v.idle = () => {
      if (!v.audio || v.sources.size > 0 || v.audio.state !== "running" || v.suspending) return;
      const asked = v.audio.suspend();
      v.suspending = asked;
      v.audioBase = null;
      asked.then(() => {
        if (v.suspending === asked) v.suspending = false;
      }, () => {});
    };
    v.showSoundNotice();
    return v.audio.sampleRate;
  },

  // Whether the page has been allowed to make sound.
  AudioAllowed__deps: ["$VelmPage"],
  AudioAllowed: function () {
    const v = VelmPage;
    return v.audio && v.allowed ? 1 : 0;
  },

  // Plays `count` samples from `first` (of the grid's samples) at the time
  // the timeline gives them. `now_s` is the monotonic clock now, to which an
  // untied timeline is tied: the sound starts its lead from now.
  //
  // A suspended context's time stands still, so the timeline is tied to it
  // as it stands and the context is resumed when the lead has passed: the
  // lead still covers what joins the sound late, but the context does not
  // render it as silence first (a tick's context ran about twice as long
  // with it). In a hidden tab, whose timers the browser holds back, and
  // when a suspend was asked for and is not yet done (the context's state
  // changes later), it resumes at once and the sound starts its lead ahead
  // on its clock.
  AudioPlay__deps: ["$VelmPage"],
  AudioPlay: function (samples, count, first, rate, now_s) {
    const v = VelmPage;
    const audio = v.audio;
    const kLeadSeconds = 0.02;
    const resume = () => {
      clearTimeout(v.resumeTimer);
      v.resumeTimer = null;
      v.suspending = false;
      audio.resume().catch(() => {});
    };
    if (v.audioBase === null) {
      if (audio.state === "suspended" && !v.suspending && !document.hidden) {
        v.audioBase = audio.currentTime - now_s;
        v.resumeTimer = setTimeout(resume, kLeadSeconds * 1000);
      } else {
        v.audioBase = audio.currentTime + kLeadSeconds - now_s;
      }
    }
    if ((audio.state === "suspended" && v.resumeTimer === null) || v.suspending) resume();
    const buffer = audio.createBuffer(1, count, rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < count; ++i) channel[i] = HEAP16[(samples >> 1) + i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    let when = v.audioBase + first / rate;
    if (when < audio.currentTime) {
      // Late (a busy or throttled tab, whose clock fell behind the
      // context's): the timeline is tied anew, so that the sound starts
      // whole, its lead from now (or as the context resumes), and what
      // follows it with it.
      v.audioBase += audio.currentTime + (v.resumeTimer === null ? kLeadSeconds : 0) - when;
      when = v.audioBase + first / rate;
    }
    v.sources.add(source);
    v.last = source;
    source.onended = () => {
      v.sources.delete(source);
      if (v.sources.size === 0) v.idle();
    };
    source.start(when);
  },

  // Stops, at grid sample `at`, every sound scheduled past it.
  AudioStopAllAt__deps: ["$VelmPage"],
  AudioStopAllAt: function (at, rate) {
    const v = VelmPage;
    if (!v.audio || v.audioBase === null) return;
    const when = Math.max(v.audioBase + at / rate, v.audio.currentTime);
    for (const source of v.sources) source.stop(when);
  },

  // Stops, at grid sample `at`, the sound started last (the one that holds
  // a tail rendered ahead).
  AudioStopLastAt__deps: ["$VelmPage"],
  AudioStopLastAt: function (at, rate) {
    const v = VelmPage;
    if (!v.audio || v.audioBase === null || !v.last || !v.sources.has(v.last)) return;
    v.last.stop(Math.max(v.audioBase + at / rate, v.audio.currentTime));
  },

  // Stops every sound at once and closes the context.
  AudioClose__deps: ["$VelmPage"],
  AudioClose: function () {
    const v = VelmPage;
    if (!v.audio) return;
    clearTimeout(v.resumeTimer);
    for (const source of v.sources) source.stop();
    v.sources.clear();
    v.audio.close();
    v.audio = null;
  },
});
