// Taps on the page's sound, run in the page before its scripts.

// Keeps every stretch of samples the page schedules, with the grid sample it
// begins at (from the page's tie of the grid to the AudioContext's timeline),
// in window.velmScheduled as { first, samples (16-bit values) }.
export function recordScheduled() {
  window.velmScheduled = [];
  const start = AudioBufferSourceNode.prototype.start;
  const stop = AudioBufferSourceNode.prototype.stop;
  const entries = new WeakMap();
  const sampleAt = (when, rate) => Math.round((when - Module.velm.audioBase) * rate);
  AudioBufferSourceNode.prototype.start = function (when) {
    const rate = this.buffer.sampleRate;
    const channel = this.buffer.getChannelData(0);
    const entry = {
      first: sampleAt(when, rate),
      samples: Array.from(channel, (x) => Math.round(x * 32768)),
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

// Records what reaches the AudioContext's destination, through a script
// processor that everything connected to the destination also feeds, into
// window.velmHeard (floats at the context's rate).
export function recordDestination() {
  window.velmHeard = [];
  const Context = window.AudioContext;
  const taps = new WeakMap();
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      let tap = taps.get(target);
      if (!tap) {
        tap = target.context.createScriptProcessor(4096, 1, 1);
        tap.onaudioprocess = (event) => {
          const input = event.inputBuffer.getChannelData(0);
          for (let i = 0; i < input.length; ++i) window.velmHeard.push(input[i]);
        };
        connect.call(tap, target);  // a processor runs only while connected; its output is silence
        taps.set(target, tap);
      }
      connect.call(this, tap);
    }
    return connect.call(this, target, ...rest);
  };
  window.AudioContext = Context;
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
