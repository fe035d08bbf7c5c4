// Owners of libpulse's objects, so that each is released in one place and
// the way libpulse asks, and libpulse's own header stays in the files that
// call it.
#pragma once

#include <memory>

struct pa_context;
struct pa_mainloop;
struct pa_mainloop_api;
struct pa_operation;
struct pa_proplist;
struct pa_stream;
struct pa_time_event;

namespace velm {

struct PulseRelease {
  void operator()(pa_mainloop* loop) const;
  // Forgets the context's state callback first: its disconnection would
  // call it.
  void operator()(pa_context* context) const;
  // Forgets the stream's callbacks, and disconnects a stream still connected.
  void operator()(pa_stream* stream) const;
  // Only velm's reference goes: the operation still runs in the server.
  void operator()(pa_operation* operation) const;
  void operator()(pa_proplist* list) const;
};

// A stream whose callbacks are already forgotten (one left to play out):
// disconnected when still connected, and let go.
struct PulseRetiredStreamRelease {
  void operator()(pa_stream* stream) const;
};

// A timer's event is freed through the loop that made it.
struct PulseTimeEventFree {
  pa_mainloop_api* api = nullptr;
  void operator()(pa_time_event* event) const;
};

using PulseLoop = std::unique_ptr<pa_mainloop, PulseRelease>;
using PulseContext = std::unique_ptr<pa_context, PulseRelease>;
using PulseStream = std::unique_ptr<pa_stream, PulseRelease>;
using PulseRetiredStream = std::unique_ptr<pa_stream, PulseRetiredStreamRelease>;
using PulseOperation = std::unique_ptr<pa_operation, PulseRelease>;
using PulseProplist = std::unique_ptr<pa_proplist, PulseRelease>;
using PulseTimeEvent = std::unique_ptr<pa_time_event, PulseTimeEventFree>;

}  // namespace velm
