// What the browser platform asks of the page's script
// (platform/web/page_script.js, linked into the page with --js-library):
// the canvas, the clocks, the sleep, the address, what the page shows
// beside the screen, the notification and the Web Audio speaker. Each
// function is the script's; the C++ side holds no element ids and no
// JavaScript. The script calls back the platform it is handed through the
// functions web_platform.cpp exports (WebPlatformKeyDown, WebPlatformType,
// WebPlatformResized).
#pragma once

#include <cstdint>

extern "C" {

// The page: takes over the canvas, the keys, the input and the notices for
// `platform`; call once, first.
void PageStart(void* platform);
// Milliseconds since the program's clocks began (never less than 0), and
// since local midnight in the browser's time zone.
double PageMonotonicMs();
double PageLocalMs();
// Gives the browser its thread back for `ms` milliseconds, or until the
// page wakes the program (PageWake); at once when it was woken since the
// last sleep. The program's stack is unwound meanwhile (ASYNCIFY).
void PageSleep(double ms);
void PageWake();
// Lays the canvas out for the window as it is now; its size in device
// pixels goes to *width, *height.
void PageLayOutCanvas(int* width, int* height);
// Copies the rectangle (x, y, w, h) of `pixels` (RGBA, width x height, the
// canvas's size) onto the canvas.
void PagePutPixels(const std::uint32_t* pixels, int width, int height, int x, int y, int w, int h);
// The address's query, decoded, as UTF-8 in `out` when it fits `size`
// (with its terminating zero); returns its length in bytes.
int PageAddressQuery(char* out, int size);

// The question is on the screen: its text as the input's label, the input
// taking at most `most` characters.
void PageAsk(const char* question, int most);
// The question's answer as it stands, the warning about its alarm (or ""),
// and whether it sets an alarm (1) or not (0).
void PageShowAnswer(const char* answer, const char* warning, int sets_alarm);
// The clock runs, with the alarm `alarm` ("" for none) and its warning.
void PageShowClock(const char* alarm, const char* warning);
// The time of day to the minute, "hh:mm", for the screen's text.
void PageShowTime(const char* minute);
// The alarm sounds (its notice, "Alarm: 07:30"), and is over.
void PageAlarmSounds(const char* text);
void PageAlarmOver();
// One notification, where the person has allowed the page to show them.
void PageNotify(const char* summary, const char* body);
// The clock has ended (1), or none was started (0).
void PageShowEnded(int clock_started);

// The speaker: the context's sample rate, or 0 without Web Audio.
int AudioOpen();
// 1 once the browser lets the page sound, else 0.
int AudioAllowed();
// Plays `count` samples from grid sample `first` at `rate`; `now_s` is the
// monotonic clock now, in seconds.
void AudioPlay(const std::int16_t* samples, int count, double first, int rate, double now_s);
// Stops every sound scheduled past grid sample `at`, there.
void AudioStopAllAt(double at, int rate);
// Stops the sound started last at grid sample `at`.
void AudioStopLastAt(double at, int rate);
// Stops every sound at once and closes the context.
void AudioClose();

}  // extern "C"
