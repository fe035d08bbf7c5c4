// Releasing libpulse's objects.
#include "platform/desktop/pulse/pulse_handles.h"

#include <pulse/pulseaudio.h>

namespace velm {

void PulseRelease::operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }

void PulseRelease::operator()(pa_context* context) const {
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

void PulseRelease::operator()(pa_stream* stream) const {
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_started_callback(stream, nullptr, nullptr);
  PulseRetiredStreamRelease()(stream);
}

void PulseRetiredStreamRelease::operator()(pa_stream* stream) const {
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

void PulseRelease::operator()(pa_operation* operation) const { pa_operation_unref(operation); }

void PulseRelease::operator()(pa_proplist* list) const { pa_proplist_free(list); }

void PulseTimeEventFree::operator()(pa_time_event* event) const { api->time_free(event); }

}  // namespace velm
