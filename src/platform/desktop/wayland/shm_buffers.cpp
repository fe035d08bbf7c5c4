// The buffers' shared memory, and what attaching one takes.
#include "platform/desktop/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <optional>
#include <utility>

namespace velm {

namespace {

constexpr std::size_t kMostBuffers = 3;

}  // namespace

ShmBuffers::ShmBuffers(wl_shm* shm, std::function<void()> released)
    : shm_(shm), released_(std::move(released)) {}

ShmBuffers::~ShmBuffers() { Drop(); }

void ShmBuffers::Drop() {
  for (Buffer& b : buffers_) {
    b.buffer.reset();
    if (b.pixels != nullptr) munmap(b.pixels, b.bytes);
  }
  buffers_.clear();
}

void ShmBuffers::Resize(int width, int height) {
  Drop();
  width_ = width;
  height_ = height;
  damage_.Resize({0, 0, width_ - 1, height_ - 1});
}

bool ShmBuffers::AddBuffer() {
  static constexpr wl_buffer_listener kListener = {&ShmBuffers::Release};
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height_);
  const int fd = memfd_create("velm-window", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* memory = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  // The buffer keeps the memory; the pool and the descriptor are not needed
  // once it is made.
  const WaylandPtr<wl_shm_pool> pool(
      wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes)));
  Buffer b;
  b.buffer.reset(wl_shm_pool_create_buffer(
      pool.get(), 0, width_, height_, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888));
  close(fd);
  b.pixels = static_cast<std::uint32_t*>(memory);
  b.bytes = bytes;
  wl_buffer_add_listener(b.buffer.get(), &kListener, this);
  buffers_.push_back(std::move(b));
  damage_.AddBuffer();
  return true;
}

bool ShmBuffers::Attach(wl_surface* surface, ScaledView& view) {
  if (!damage_.HasDamage()) return false;
  std::optional<std::size_t> index = damage_.FreeBuffer();
  if (!index) {
    if (buffers_.size() >= kMostBuffers || !AddBuffer()) return false;  // a release attaches it
    index = buffers_.size() - 1;
  }
  const BufferDamage::Commit commit = damage_.Take(*index);
  const PixelTarget target{buffers_[*index].pixels, width_, width_, height_};
  for (const Rect& area : commit.redraw) view.Draw(area, target);
  wl_surface_attach(surface, buffers_[*index].buffer.get(), 0, 0);
  for (const Rect& area : commit.damage) {
    wl_surface_damage_buffer(surface, area.x1, area.y1, area.width(), area.height());
  }
  return true;
}

void ShmBuffers::Release(void* self, wl_buffer* buffer) {
  auto* buffers = static_cast<ShmBuffers*>(self);
  for (std::size_t i = 0; i < buffers->buffers_.size(); ++i) {
    if (buffers->buffers_[i].buffer.get() == buffer) buffers->damage_.Released(i);
  }
  if (buffers->released_) buffers->released_();  // a present that found every buffer held
}

}  // namespace velm
