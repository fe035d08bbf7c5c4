// The page's side of the browser platform, in one Emscripten JavaScript
// library (linked with --js-library): the canvas and its lay-out, the
// clocks, the sleeping program's wake-up, the keys and the question's text
// input, the address, the title, the notice while the page may not sound,
// the alarm's warning, the screen's text alternative and the live region,
// the notification, the ended line, the screen kept on while fullscreen and
// the Web Audio speaker. The C++ calls the functions declared in
// platform/web/page_script.h and is called back through the three that
// web_platform.cpp exports. The shared state is one object, VelmPage, which
// the page also shows as Module.velm (its tests read it there).
//
// Library functions are written `function (...) {}`: Emscripten names them
// by rewriting that header. The element ids of index.html are in
// VelmPage.ids alone; the build checks that index.html has each of them.

mergeInto(LibraryManager.library, {
  $VelmPage: {
    // The elements of index.html the page uses, by id.
    ids: {
      stage: "stage",
      screen: "screen",
      soundNotice: "sound-notice",
      question: "question",
      questionLabel: "question-label",
      answer: "answer",
      warning: "alarm-warning",
      ended: "ended",
      stop: "stop",
      fullscreen: "fullscreen",
      live: "live",
    },
    element: function (name) {
      return document.getElementById(VelmPage.ids[name]);
    },

    // The keys that stay the browser's (by KeyboardEvent.code): Tab moves
    // the focus; F1 help, F3 find, F5 reload, F6 the address bar, F7 caret
    // browsing, F10 the menu bar, F11 fullscreen, F12 the developer tools.
    // So do Alt with the arrows or Home (back, forward, the home page) and
    // every key with Ctrl or the system key (but AltGr, which types).
    browserCodes: ["Tab", "F1", "F3", "F5", "F6", "F7", "F10", "F11", "F12"],
    browserAltKeys: ["ArrowLeft", "ArrowRight", "Home"],
    isBrowserKey: function (event) {
      if (VelmPage.browserCodes.includes(event.code) || event.key === "Tab") return true;
      const altGraph = event.getModifierState ? event.getModifierState("AltGraph") : false;
      if ((event.ctrlKey || event.metaKey) && !altGraph) return true;
      return event.altKey && VelmPage.browserAltKeys.includes(event.key);
    },

    // The words of the page, from its state.
    soundNoticeText: function () {
      const v = VelmPage;
      if (v.sounding) return v.sounding + " is sounding, unheard: click or tap to hear it.";
      if (v.phase === "asking") {
        return "Sound is off: the alarm cannot sound until you click, tap or press a key " +
               "(Enter at the question counts).";
      }
      const what = v.alarm ? "the alarm at " + v.alarm : "the clock";
      return "Sound is off: " + what + " cannot sound until you click or tap the page " +
             "(a key does too, and ends the clock).";
    },
    screenText: function () {
      const v = VelmPage;
      const name = "VELM Clock & Alarm";
      if (v.phase === "ended") return name + ": ended";
      if (v.phase !== "clock") return name + ": asking for the alarm time";
      let text = name + ": " + v.time + ", " + (v.alarm ? "alarm at " + v.alarm : "no alarm");
      if (v.sounding) text += ", the alarm is sounding";
      return text;
    },
    // A warning line as a sentence.
    sentence: function (line) {
      return line.charAt(0).toUpperCase() + line.slice(1) + ".";
    },
  },

  // --- The page -----------------------------------------------------------

  // Takes over the canvas and lays it out, sets up the sleeping program's
  // wake-up, the keys, the question's input, the gestures that allow sound,
  // the buttons, the screen's wake lock and the window's resize.
  PageStart__deps: ["$VelmPage"],
  PageStart: function (platform) {
    const v = VelmPage;
    Module.velm = v;
    v.platform = platform;
    v.stage = v.element("stage");
    v.canvas = v.element("screen");
    v.context = v.canvas.getContext("2d", { alpha: false });
    v.notice = v.element("soundNotice");
    v.answer = v.element("answer");
    v.stop = v.element("stop");
    v.live = v.element("live");
    // The grid's zero on a whole millisecond of the page's clock, as the
    // browser's wall clock has no finer steps: where the wall clock's turns
    // fall on the grid is then the same in every run that starts at the
    // same time of day.
    v.origin = Math.ceil(performance.now());
    v.wake = null;
    v.woken = false;
    v.title = document.title;
    v.phase = "start"; // then "asking" (the question), "clock", "ended"
    v.alarm = ""; // the clock's alarm text, "" for none
    v.sounding = ""; // the alarm's notice while it sounds
    v.time = "";
    v.answerNow = ""; // the question's answer as the program holds it
    v.sentAnswer = ""; // and as it will once it has read what was typed
    v.answerSetsAlarm = false;
    v.notificationsAsked = false;
    v.closed = false;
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

    // The canvas at the largest 4:3 size of whole device pixels that the
    // stage holds, placed on whole device pixels: the browser then shows
    // each of its pixels as one pixel of the screen, unscaled, at any
    // pixel ratio. Browsers lay a page out in fractions of a CSS pixel
    // (Chromium and WebKit in 1/64, Firefox in 1/60): a size or place that
    // is not a whole number of those at this ratio would be drawn a hair
    // off and the whole canvas resampled, so each is the nearest below
    // that is (at 1.25 a multiple of 5 device pixels, at 1.5 and 3 of 3).
    const kLayoutUnits = 64;
    const whole = (n, ratio) => {
      for (let k = n; k >= 0 && k > n - kLayoutUnits; --k) {
        const units = (k * kLayoutUnits) / ratio;
        if (Math.abs(units - Math.round(units)) < 1e-6) return k;
      }
      return n;
    };
    v.layOut = () => {
      const ratio = window.devicePixelRatio || 1;
      const box = v.stage.getBoundingClientRect();
      const left = Math.round(box.left * ratio);
      const top = Math.round(box.top * ratio);
      const width = Math.max(1, Math.round(box.right * ratio) - left);
      const height = Math.max(1, Math.round(box.bottom * ratio) - top);
      const w = whole(Math.max(1, Math.min(width, Math.round((height * 4) / 3))), ratio);
      const h = whole(Math.max(1, Math.min(height, Math.round((w * 3) / 4))), ratio);
      const x = whole(left + Math.floor((width - w) / 2), ratio);
      const y = whole(top + Math.floor((height - h) / 2), ratio);
      const style = v.canvas.style;
      style.left = x / ratio + "px";
      style.top = y / ratio + "px";
      style.width = w / ratio + "px";
      style.height = h / ratio + "px";
      if (v.canvas.width !== w) v.canvas.width = w;
      if (v.canvas.height !== h) v.canvas.height = h;
    };
    v.layOut();

    // Everything the page shows from its state: the sound notice, the
    // button that ends the clock, the screen's text alternative.
    v.refresh = () => {
      if (v.notice) {
        v.notice.hidden = !v.audio || v.allowed || v.phase === "ended" || v.phase === "start";
        if (!v.notice.hidden) v.notice.textContent = VelmPage.soundNoticeText();
      }
      if (v.stop) {
        v.stop.hidden = v.phase !== "clock";
        v.stop.textContent = v.sounding ? "Stop the alarm" : "End the clock";
        v.stop.classList.toggle("alarm", !!v.sounding);
      }
      const label = VelmPage.screenText();
      if (v.canvas.getAttribute("aria-label") !== label) v.canvas.setAttribute("aria-label", label);
    };
    v.announce = (text) => {
      if (v.live) v.live.textContent = text;
    };

    // The permission to show notifications, asked for once, and only at a
    // gesture that sets an alarm.
    v.askNotifications = () => {
      if (v.notificationsAsked || typeof Notification === "undefined") return;
      v.notificationsAsked = true;
      if (Notification.permission !== "default" || !Notification.requestPermission) return;
      try {
        const asked = Notification.requestPermission();
        if (asked && asked.catch) asked.catch(() => {});
      } catch (e) {
        console.log("VELM: notifications could not be asked for (" + e + ")");
      }
    };
    // A click, a tap or a key is the gesture that lets the page sound; the
    // first while a clock with an alarm runs asks for notifications too.
    v.allowSound = () => {
      if (v.closed) return;
      if (v.phase === "clock" && v.alarm) v.askNotifications();
      if (v.audio && !v.allowed) {
        v.audio.resume().then(() => {
          v.allowed = true;
          v.refresh();
          if (v.sources.size === 0) v.idle();
        }, () => {});
      }
    };
    // A touch becomes a gesture as it ends, a mouse button as it goes down.
    for (const type of ["pointerdown", "pointerup", "keydown"]) {
      window.addEventListener(type, v.allowSound, true);
    }

    // A key: the browser's own keys and a focused control's Enter and
    // Space stay theirs, and so does what an input method composes; any
    // other key the console knows goes to the program.
    v.onKeyDown = (event) => {
      if (v.closed || event.isComposing || event.keyCode === 229) return;
      if (VelmPage.isBrowserKey(event)) return;
      const control = event.target && event.target.closest ? event.target.closest("button, a") : null;
      if (control && (event.key === "Enter" || event.key === " ")) return;
      const altGraph = event.getModifierState ? event.getModifierState("AltGraph") : false;
      if (v.phase === "asking" && event.key === "Enter" && v.answerSetsAlarm) v.askNotifications();
      if (v.pressKey(event.code, event.key, event.shiftKey, event.altKey && !altGraph)) {
        event.preventDefault();
      }
    };
    window.addEventListener("keydown", v.onKeyDown, true);
    v.pressKey = (code, key, shift, alt) =>
      withStackSave(() =>
        _WebPlatformKeyDown(v.platform, allocateUTF8OnStack(code), allocateUTF8OnStack(key),
                            shift ? 1 : 0, alt ? 1 : 0)) !== 0;

    // The question's input. Its keys go to the program as keys (above) and
    // the input shows the answer the program then holds; what comes in
    // other ways (an on-screen keyboard's input events, an input method, a
    // paste) is typed as the keys that make the input's text of the
    // program's answer: Backspaces back to where they differ, then the rest.
    v.typeAnswer = () => {
      if (v.closed || v.phase !== "asking") return;
      const now = Array.from(v.answer.value);
      const was = Array.from(v.sentAnswer);
      let same = 0;
      while (same < now.length && same < was.length && now[same] === was[same]) ++same;
      const backspaces = was.length - same;
      const text = now.slice(same).join("");
      if (backspaces === 0 && text === "") return;
      v.sentAnswer = v.answer.value;
      withStackSave(() => _WebPlatformType(v.platform, backspaces, allocateUTF8OnStack(text)));
    };
    // The program's answer into the input, once it has read every key sent
    // (it sleeps only then).
    v.showAnswer = () => {
      v.sentAnswer = v.answerNow;
      if (v.answer.value === v.answerNow) return;
      v.answer.value = v.answerNow;
      if (document.activeElement === v.answer) {
        v.answer.setSelectionRange(v.answerNow.length, v.answerNow.length);
      }
    };
    v.composing = false;
    v.answer.addEventListener("compositionstart", () => {
      v.composing = true;
    });
    v.answer.addEventListener("compositionend", () => {
      v.composing = false;
      v.typeAnswer();
    });
    v.answer.addEventListener("input", (event) => {
      if (!event.isComposing && !v.composing) v.typeAnswer();
    });
    const form = v.element("question");
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      if (v.closed || v.phase !== "asking") return;
      v.typeAnswer();
      if (v.answerSetsAlarm) v.askNotifications();
      v.pressKey("Enter", "Enter", false, false);
    });
    // A tap or a click on the screen while it asks opens the input (and
    // with it an on-screen keyboard).
    v.stage.addEventListener("click", () => {
      if (v.phase === "asking") v.answer.focus();
    });

    v.stop.addEventListener("click", () => {
      if (v.closed || v.phase !== "clock") return;
      v.stop.disabled = true;
      v.pressKey("Space", " ", false, false);
    });
    // The screen is kept on while the page is fullscreen, as the window
    // keeps the screensaver away while it is: a screen wake lock, taken
    // again when the tab is shown (the browser lets it go when the tab is
    // hidden), let go when the page leaves fullscreen and when the clock
    // ends. `wakeLock` is the lock held, the promise of one asked for, or
    // null.
    v.wakeLock = null;
    v.keepScreenOn = () => {
      const wanted =
        v.phase !== "ended" && !!document.fullscreenElement && document.visibilityState === "visible";
      if (wanted === (v.wakeLock !== null)) return;
      if (!wanted) {
        const held = v.wakeLock;
        v.wakeLock = null;
        Promise.resolve(held).then((lock) => lock.release(), () => {});
        return;
      }
      if (!navigator.wakeLock) return;
      const asked = navigator.wakeLock.request("screen");
      v.wakeLock = asked;
      asked.then((lock) => {
        if (v.wakeLock !== asked) return; // let go of before it came
        v.wakeLock = lock;
        lock.addEventListener("release", () => {
          if (v.wakeLock === lock) v.wakeLock = null;
        });
      }, () => {
        if (v.wakeLock === asked) v.wakeLock = null;
      });
    };
    document.addEventListener("fullscreenchange", v.keepScreenOn);
    document.addEventListener("visibilitychange", v.keepScreenOn);
    const fullscreen = v.element("fullscreen");
    fullscreen.addEventListener("click", (event) => {
      event.stopPropagation();
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => {});
    });
    window.addEventListener("resize", () => {
      if (!v.closed) _WebPlatformResized(v.platform);
    });
    v.refresh();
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
  // milliseconds late. In a hidden tab the browser runs the page's timers
  // at whole seconds only, so a sleep there is timed by a worker, whose
  // timers it does not hold back: the alarm's waits for room in the tone
  // queue, a few milliseconds each, would otherwise take a second each and
  // spread its 6.6 s of sound (some 1,500 buffers, two a second then) over
  // ten minutes or more. (An ASYNCIFY
  // import: the program's stack is unwound while it sleeps.) A program that
  // sleeps has read every key it was sent: the question's input then shows
  // its answer.
  PageSleep__deps: ["$VelmPage"],
  PageSleep: function (ms) {
    const v = VelmPage;
    if (v.woken) {
      v.woken = false;
      return;
    }
    if (v.phase === "asking" && !v.composing) v.showAnswer();
    // The sleep that a timer's end belongs to: a wake-up ends a sleep
    // before its timer does.
    v.sleeps = (v.sleeps || 0) + 1;
    const sleep = v.sleeps;
    const end = () => {
      if (sleep !== v.sleeps || !v.wake) return;
      const wake = v.wake;
      v.wake = null;
      wake();
    };
    if (!v.channel) {
      v.channel = new MessageChannel();
      v.channel.port1.onmessage = () => {
        if (v.wake) v.timer = setTimeout(v.timerEnd, v.sleepMs);
      };
    }
    if (document.hidden && !v.worker && typeof Worker !== "undefined") {
      try {
        const code = "onmessage = (e) => setTimeout(() => postMessage(e.data.sleep), e.data.ms);";
        v.worker = new Worker(URL.createObjectURL(new Blob([code], { type: "text/javascript" })));
        v.worker.onmessage = (event) => {
          if (event.data === v.sleeps) v.timerEnd();
        };
      } catch (e) {
        v.worker = null;  // the page's own timers, held back as they are
      }
    }
    // The program goes on from a promise's reaction, never from within the
    // call that woke it: a key's handler runs inside the program's module.
    Asyncify.handleAsync(async () => {
      await new Promise((resolve) => {
        v.wake = resolve;
        v.sleepMs = ms;
        v.timerEnd = end;
        if (document.hidden && v.worker) v.worker.postMessage({ sleep, ms });
        else v.channel.port2.postMessage(0);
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

  // The question: its text as the input's label, the input shown and
  // focused.
  PageAsk__deps: ["$VelmPage"],
  PageAsk: function (question, most) {
    const v = VelmPage;
    v.phase = "asking";
    v.element("questionLabel").textContent = UTF8ToString(question);
    v.answer.maxLength = most;
    v.element("question").hidden = false;
    v.answer.focus();
    v.refresh();
  },

  // The answer as the program holds it (shown in the input when the
  // program next sleeps), and the warning about its alarm under it.
  PageShowAnswer__deps: ["$VelmPage"],
  PageShowAnswer: function (answer, warning, setsAlarm) {
    const v = VelmPage;
    v.answerNow = UTF8ToString(answer);
    v.answerSetsAlarm = setsAlarm !== 0;
    const line = UTF8ToString(warning);
    const shown = v.element("warning");
    shown.hidden = line === "";
    shown.textContent = line === "" ? "" : VelmPage.sentence(line);
  },

  // The clock starts with `alarm` ("" for none): the question goes, the
  // warning about the alarm stays beside the screen and is said in the
  // browser's console.
  PageShowClock__deps: ["$VelmPage"],
  PageShowClock: function (alarm, warning) {
    const v = VelmPage;
    v.phase = "clock";
    v.alarm = UTF8ToString(alarm);
    v.element("question").hidden = true;
    if (document.activeElement === v.answer) v.answer.blur();
    const line = UTF8ToString(warning);
    const shown = v.element("warning");
    shown.hidden = line === "";
    shown.textContent = line === "" ? "" : VelmPage.sentence(line);
    if (line !== "") console.warn("VELM: " + line);
    v.refresh();
  },

  PageShowTime__deps: ["$VelmPage"],
  PageShowTime: function (minute) {
    const v = VelmPage;
    v.time = UTF8ToString(minute);
    v.refresh();
  },

  // The alarm sounds: its notice as the page's title, said in the live
  // region; the notice for sound says that it sounds unheard until the
  // page may sound; the button that ends the clock stops the alarm.
  PageAlarmSounds__deps: ["$VelmPage"],
  PageAlarmSounds: function (text) {
    const v = VelmPage;
    v.sounding = UTF8ToString(text);
    document.title = v.sounding;
    v.announce(v.sounding + ": the alarm is sounding.");
    v.refresh();
  },
  PageAlarmOver__deps: ["$VelmPage"],
  PageAlarmOver: function () {
    const v = VelmPage;
    if (!v.sounding) return;
    v.sounding = "";
    document.title = v.title;
    v.announce("The alarm is over.");
    v.refresh();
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

  // The end: the screen dimmed under the line that says the clock has
  // ended (or that none was started) and how to start it again, said in
  // the live region too; the page's keys are the browser's again.
  PageShowEnded__deps: ["$VelmPage"],
  PageShowEnded: function (clockStarted) {
    const v = VelmPage;
    v.closed = true;
    for (const type of ["pointerdown", "pointerup", "keydown"]) {
      window.removeEventListener(type, v.allowSound, true);
    }
    window.removeEventListener("keydown", v.onKeyDown, true);
    v.phase = "ended";
    v.keepScreenOn();
    document.removeEventListener("fullscreenchange", v.keepScreenOn);
    document.removeEventListener("visibilitychange", v.keepScreenOn);
    v.sounding = "";
    v.element("question").hidden = true;
    const line = clockStarted
      ? "The clock has ended. Reload the page to start it again."
      : "No clock was started. Reload the page to ask again.";
    const ended = v.element("ended");
    ended.textContent = line;
    ended.hidden = false;
    document.title = v.title;
    document.body.classList.add("ended");
    v.announce(line);
    v.refresh();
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
      v.refresh();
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
    v.refresh();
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
