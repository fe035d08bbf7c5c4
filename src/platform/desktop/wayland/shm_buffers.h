// The Wayland window's buffers: XRGB8888 pixels in shared memory (wl_shm),
// drawn in software from the scaled view. Buffers are made as they are
// needed, for the size the window is shown at: one, another only while the
// compositor still holds it (it keeps the one shown until the next is
// attached, and most let go of it well before), a third only while both
// are held; each in memory of its own. What each must redraw and what a
// commit damages is their BufferDamage's; only the window pixels that show
// a changed part of the screen are drawn and damaged, so the compositor
// recomposites those alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/screen/geometry.h"
#include "platform/desktop/wayland/buffer_damage.h"
#include "platform/desktop/wayland/wayland_objects.h"
#include "platform/scaled_view/scaled_view.h"

namespace velm {

class ShmBuffers {
 public:
  // `released` is told when the compositor lets go of a buffer: a commit
  // that found every buffer held may go ahead then.
  ShmBuffers(wl_shm* shm, std::function<void()> released);
  ~ShmBuffers();
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;

  // The window is now `width` x `height` pixels: the buffers of the size
  // before go, and the next attach makes one of the new size and draws all
  // of it.
  void Resize(int width, int height);

  // A window area changed (see BufferDamage::Add).
  void Add(Rect area) { damage_.Add(area); }
  void RedrawAll() { damage_.RedrawAll(); }
  [[nodiscard]] bool HasDamage() const { return damage_.HasDamage(); }

  // Draws into a free buffer what is stale in it, from `view`, attaches it
  // to `surface` and damages what changed since the last commit; the caller
  // commits. False, with nothing attached, when nothing changed, or every
  // buffer is held and no other can be made (the next release may attach).
  bool Attach(wl_surface* surface, ScaledView& view);

 private:
  struct Buffer {
    WaylandPtr<wl_buffer> buffer;
    std::uint32_t* pixels = nullptr;  // its shared memory, mapped
    std::size_t bytes = 0;
  };

  // One more buffer of the current size, in shared memory of its own; false
  // when there is no memory for it.
  bool AddBuffer();
  void Drop();
  static void Release(void* self, wl_buffer* buffer);

  wl_shm* shm_;  // the registry's
  std::function<void()> released_;
  int width_ = 0;
  int height_ = 0;
  std::vector<Buffer> buffers_;  // at most three
  BufferDamage damage_;
};

}  // namespace velm
