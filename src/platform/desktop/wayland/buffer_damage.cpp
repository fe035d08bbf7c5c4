// The buffers' stale areas and the commit's damage.
#include "platform/desktop/wayland/buffer_damage.h"

namespace velm {

namespace {

// `areas` clipped to `whole`, without the empty ones.
std::vector<Rect> Inside(const std::vector<Rect>& areas, Rect whole) {
  std::vector<Rect> inside;
  inside.reserve(areas.size());
  for (const Rect& area : areas) {
    const Rect clipped = area.intersected(whole);
    if (!clipped.empty()) inside.push_back(clipped);
  }
  return inside;
}

}  // namespace

void BufferDamage::Resize(Rect whole) {
  whole_ = whole;
  buffers_.clear();
  damage_ = {whole_};
}

std::size_t BufferDamage::AddBuffer() {
  buffers_.push_back(Buffer{false, {whole_}});
  return buffers_.size() - 1;
}

void BufferDamage::RedrawAll() {
  for (Buffer& buffer : buffers_) buffer.stale = {whole_};
  damage_ = {whole_};
}

void BufferDamage::Add(Rect area) {
  if (area.empty()) return;
  damage_.push_back(area);
  for (Buffer& buffer : buffers_) {
    buffer.stale.push_back(area);
    if (buffer.stale.size() > kMaxStale) {
      Rect all;
      for (const Rect& r : buffer.stale) all = all.united(r);
      buffer.stale = {all};
    }
  }
}

std::optional<std::size_t> BufferDamage::FreeBuffer() const {
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    if (!buffers_[i].held) return i;
  }
  return std::nullopt;
}

BufferDamage::Commit BufferDamage::Take(std::size_t index) {
  Buffer& buffer = buffers_[index];
  Commit commit{Inside(buffer.stale, whole_), Inside(damage_, whole_)};
  buffer.stale.clear();
  buffer.held = true;
  damage_.clear();
  return commit;
}

void BufferDamage::Released(std::size_t index) {
  if (index < buffers_.size()) buffers_[index].held = false;
}

}  // namespace velm
