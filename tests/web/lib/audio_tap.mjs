// Taps on the page's sound, run in the page before its scripts.

// Keeps every stretch of samples the page schedules, with the grid sample it
// begins at (from the page's tie of the grid to the AudioContext's timeline),
// in window.velmScheduled as { first, samples (16-bit values) }, and with
// the tie itself (`base`), how far ahead of the context's clock it was
// started (`ahead`, seconds) and how many suspends the page had asked for
// before it (`suspends`).
export function recordScheduled() {
  window.velmScheduled = [];
  const start = AudioBufferSourceNode.prototype.start;
  const stop = AudioBufferSourceNode.prototype.stop;
  const suspend = AudioContext.prototype.suspend;
  let suspends = 0;
  AudioContext.prototype.suspend = function () {
    ++suspends;
    return suspend.call(this);
  };
  const entries = new WeakMap();
  const sampleAt = (when, rate) => Math.round((when - Module.velm.audioBase) * rate);
  AudioBufferSourceNode.prototype.start = function (when) {
    const rate = this.buffer.sampleRate;
    const channel = this.buffer.getChannelData(0);
    const entry = {
      first: sampleAt(when, rate),
      samples: Array.from(channel, (x) => Math.round(x * 32768)),
      base: Module.velm.audioBase,
      ahead: when - this.context.currentTime,
      suspends,
    };
    entries.set(this, entry);
    window.velmScheduled.push(entry);
    return start.call(this, when);
  };
  // A sound stopped at a time of the timeline keeps its samples before it
  // only (`end`, a sample of the grid as `first` is).
  AudioBufferSourceNode.prototype.stop = function (when) {
    const entry = entries.get(this);
    if (entry && when !== undefined) {
      entry.end = Math.min(entry.end ?? Infinity, sampleAt(when, this.buffer.sampleRate));
    }
    return stop.call(this, when);
  };
}

// Records what reaches the AudioContext's destination into window.velmHeard
// (floats at the context's rate): everything connected to the destination
// also feeds a bus, which an audio worklet reads on the audio thread and
// posts on, a render quantum a message, so that nothing is lost when the
// page's own thread is late (a script processor drops what it was late
// for). The worklet joins the bus once its module has loaded, before the
// page's first sound ends.
export function recordDestination() {
  window.velmHeard = [];
  const code = `registerProcessor("velm-tap", class extends AudioWorkletProcessor {
    process(inputs) {
      const channel = inputs[0][0];
      this.port.postMessage(channel ? channel.slice() : new Float32Array(128));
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
          const tap = new AudioWorkletNode(context, "velm-tap",
                                           { channelCount: 1, channelCountMode: "explicit" });
          tap.port.onmessage = (event) => {
            for (const x of event.data) window.velmHeard.push(x);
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

// An AudioContext that starts suspended, as it does in a browser that waits
// for a gesture before it lets a page sound.
export function suspendAudioAtStart() {
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) {
      super(...args);
      this.suspend();
    }
  };
}

// A browser without Web Audio.
export function removeWebAudio() {
  delete window.AudioContext;
  delete window.webkitAudioContext;
}
