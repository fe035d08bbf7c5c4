// The least that one tick a second costs a sound server through libpulse,
// as a yardstick for velm's ticking figures: each second a stream is
// opened, given 60 ms of silence and a 5 ms square-wave tick in one write,
// drained and closed; nothing is anchored to a clock or fed as time passes.
// window_bench.sh runs it beside velm and xclock on each sound server.
// Usage: tick_floor   (runs until killed; PULSE_SERVER picks the server)
#include <pulse/pulseaudio.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 48000;

struct Loop {
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = nullptr;
  bool drained = false;
};

void Signal(Loop& l) { pa_threaded_mainloop_signal(l.loop, 0); }

}  // namespace

int main() {
  Loop l;
  l.context = pa_context_new(pa_threaded_mainloop_get_api(l.loop), "tick_floor");
  pa_context_set_state_callback(
      l.context, [](pa_context*, void* u) { Signal(*static_cast<Loop*>(u)); }, &l);
  if (pa_context_connect(l.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;
  pa_threaded_mainloop_lock(l.loop);
  pa_threaded_mainloop_start(l.loop);
  while (pa_context_get_state(l.context) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(l.context))) {
      std::fprintf(stderr, "tick_floor: no sound server\n");
      return 1;
    }
    pa_threaded_mainloop_wait(l.loop);
  }
  pa_threaded_mainloop_unlock(l.loop);

  std::vector<std::int16_t> sound(kRate * 65 / 1000, 0);
  for (int i = kRate * 60 / 1000; i < static_cast<int>(sound.size()); ++i) {
    sound[i] = (i / 63) % 2 != 0 ? 6000 : -6000;  // about 383 Hz
  }
  const pa_sample_spec spec{PA_SAMPLE_S16NE, kRate, 1};
  const std::uint32_t ms = kRate / 1000 * sizeof(std::int16_t);
  const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), 200 * ms, 2, 80 * ms,
                            static_cast<std::uint32_t>(-1)};
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    pa_threaded_mainloop_lock(l.loop);
    pa_stream* s = pa_stream_new(l.context, "tick", &spec, nullptr);
    pa_stream_set_state_callback(
        s, [](pa_stream*, void* u) { Signal(*static_cast<Loop*>(u)); }, &l);
    pa_stream_connect_playback(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    while (pa_stream_get_state(s) == PA_STREAM_CREATING) pa_threaded_mainloop_wait(l.loop);
    if (pa_stream_get_state(s) == PA_STREAM_READY) {
      pa_stream_write(s, sound.data(), sound.size() * sizeof(std::int16_t), nullptr, 0,
                      PA_SEEK_RELATIVE);
      l.drained = false;
      pa_operation* op = pa_stream_drain(
          s,
          [](pa_stream*, int, void* u) {
            static_cast<Loop*>(u)->drained = true;
            Signal(*static_cast<Loop*>(u));
          },
          &l);
      while (!l.drained && pa_stream_get_state(s) == PA_STREAM_READY) {
        pa_threaded_mainloop_wait(l.loop);
      }
      if (op != nullptr) pa_operation_unref(op);
      pa_stream_disconnect(s);
    }
    pa_stream_unref(s);
    pa_threaded_mainloop_unlock(l.loop);
  }
}
