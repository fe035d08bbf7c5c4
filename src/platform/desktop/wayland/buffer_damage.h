// Which of a window's buffers are free, what each must redraw before it is
// shown again, and what the next commit damages: the bookkeeping of the
// Wayland window's shared-memory buffers (shm_buffers.h), apart from the
// memory and the compositor.
//
// The compositor keeps the buffer shown until the next is attached, so each
// buffer remembers the window areas that changed since it was last drawn
// (stale), and is brought up to date when its turn comes; past kMaxStale
// areas they become the one around them. A buffer made later is stale all
// over. The damage is what changed since the last commit, whichever buffer
// shows it. Areas are in buffer pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "console/screen/geometry.h"

namespace velm {

class BufferDamage {
 public:
  static constexpr std::size_t kMaxStale = 16;

  // The window's pixels are now `whole`: the buffers of the size before are
  // gone, and the next commit damages everything.
  void Resize(Rect whole);
  // One more buffer, stale all over and not held; returns its index.
  std::size_t AddBuffer();
  // Everything is to be drawn again, in every buffer, and damaged.
  void RedrawAll();
  // A window area changed: every buffer must redraw it, and the next commit
  // damages it.
  void Add(Rect area);

  // Whether the next commit has anything to show.
  [[nodiscard]] bool HasDamage() const { return !damage_.empty(); }
  // A buffer the compositor does not hold; nothing when it holds each (or
  // there is none).
  [[nodiscard]] std::optional<std::size_t> FreeBuffer() const;

  // What committing buffer `index` takes: the areas to draw into it first
  // and the areas to damage, both inside the window and none empty.
  struct Commit {
    std::vector<Rect> redraw;
    std::vector<Rect> damage;
  };
  // Commits buffer `index`: it is up to date and held from now on, and the
  // damage starts anew.
  [[nodiscard]] Commit Take(std::size_t index);
  // The compositor has let go of buffer `index`.
  void Released(std::size_t index);

  [[nodiscard]] std::size_t count() const { return buffers_.size(); }

 private:
  struct Buffer {
    bool held = false;        // attached, not yet released by the compositor
    std::vector<Rect> stale;  // window areas changed since it was last drawn
  };

  Rect whole_;
  std::vector<Buffer> buffers_;
  std::vector<Rect> damage_;  // changed since the last commit
};

}  // namespace velm
