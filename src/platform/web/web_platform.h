// The browser platform: the program in a page, on one thread, with no busy
// loop. Its waits give the page back to the browser (Emscripten's ASYNCIFY
// unwinds the program's stack into a promise and rewinds it when a timer, a
// key or a resize resolves it), so the program's loops stay as they are.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"

namespace velm {

class WebPlatform : public Platform {
 public:
  // The address's command tail: what follows "?" in the page's address,
  // "+" and "%20" as blanks, percent escapes decoded (UTF-8).
  [[nodiscard]] virtual std::string AddressTail() = 0;
  // Tells the reader that the clock has ended and how to start it again.
  virtual void ShowEnded() = 0;
};

// Takes over the page's canvas, keys and sound.
[[nodiscard]] std::unique_ptr<WebPlatform> CreateWebPlatform();

}  // namespace velm
