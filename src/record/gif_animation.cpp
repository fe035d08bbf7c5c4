// The animated GIF encoder on giflib: frame timing, changed rectangles and
// the calls that write them.
#include "record/gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/time_units.h"
#include "console/screen/palette.h"

namespace velm {

namespace {

constexpr int kMaxDelay = 65535;  // the delay field's 16 bits

// The bounding box of the pixels within `area` where `a` and `b` differ;
// empty when they are equal there.
Rect DifferingBox(const Framebuffer& a, const Framebuffer& b, Rect area) {
  Rect box;  // empty
  const auto width = static_cast<std::size_t>(area.width());
  for (int y = area.y1; y <= area.y2; ++y) {
    const std::uint8_t* ra = a.row(y) + area.x1;
    const std::uint8_t* rb = b.row(y) + area.x1;
    if (std::memcmp(ra, rb, width) == 0) continue;
    int left = 0;
    while (ra[left] == rb[left]) ++left;
    int right = static_cast<int>(width) - 1;
    while (ra[right] == rb[right]) --right;
    box = box.united({area.x1 + left, y, area.x1 + right, y});
  }
  return box;
}

void CopyArea(const Framebuffer& from, Framebuffer& to, Rect area) {
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) to.set(x, y, from.at(x, y));
  }
}

}  // namespace

// giflib's encoder. One dropped before Finish (an error, or a constructor
// that failed half-way) is freed without writing anything more.
struct GifAnimation::Encoder {
  GifFileType* gif = nullptr;
  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() {
    if (gif == nullptr) return;
    gif->UserData = nullptr;  // the trailer goes nowhere
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

std::int64_t HundredthsOf(std::int64_t ns) {
  std::int64_t whole = ns / kNsPerCentisecond;
  std::int64_t rest = ns % kNsPerCentisecond;
  if (rest < 0) {
    rest += kNsPerCentisecond;
    --whole;
  }
  const std::int64_t twice = 2 * rest;
  if (twice > kNsPerCentisecond || (twice == kNsPerCentisecond && whole % 2 != 0)) ++whole;
  return whole;
}

GifAnimation::GifAnimation(ByteSink sink)
    : sink_(std::move(sink)), encoder_(std::make_unique<Encoder>()) {
  const auto write = [](GifFileType* gif, const GifByteType* bytes, int length) -> int {
    auto* self = static_cast<GifAnimation*>(gif->UserData);
    if (self == nullptr) return length;  // abandoned (see Encoder)
    if (self->sink_error_) return 0;
    try {
      self->sink_(std::span(bytes, static_cast<std::size_t>(length)));
    } catch (...) {
      // No exception may cross the C library; it is raised once the call
      // into giflib has returned.
      self->sink_error_ = std::current_exception();
      return 0;
    }
    return length;
  };
  int error = 0;
  encoder_->gif = EGifOpen(this, write, &error);
  if (encoder_->gif == nullptr)
    throw std::runtime_error(std::string("GIF: ") + GifErrorString(error));
  EGifSetGifVersion(encoder_->gif, true);

  std::array<GifColorType, kPalette.size()> colours{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    colours[i] = {static_cast<GifByteType>(kPalette[i] >> 16),
                  static_cast<GifByteType>(kPalette[i] >> 8),
                  static_cast<GifByteType>(kPalette[i])};
  }
  const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(
      GifMakeMapObject(static_cast<int>(colours.size()), colours.data()), GifFreeMapObject);
  if (!map) throw std::runtime_error("GIF: out of memory");
  Check(EGifPutScreenDesc(encoder_->gif, kScreenWidth, kScreenHeight, 8, 0, map.get()));

  // Loop forever (the NETSCAPE2.0 application extension, count 0).
  static constexpr GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                 'P', 'E', '2', '.', '0'};
  static constexpr GifByteType kLoop[] = {1, 0, 0};
  Check(EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE));
  Check(EGifPutExtensionBlock(encoder_->gif, sizeof kApplication, kApplication));
  Check(EGifPutExtensionBlock(encoder_->gif, sizeof kLoop, kLoop));
  Check(EGifPutExtensionTrailer(encoder_->gif));
}

GifAnimation::~GifAnimation() = default;

void GifAnimation::Check(int status) {
  if (status != GIF_ERROR) return;
  if (sink_error_) std::rethrow_exception(std::exchange(sink_error_, nullptr));
  throw std::runtime_error(std::string("GIF: ") + GifErrorString(encoder_->gif->Error));
}

void GifAnimation::Add(const Framebuffer& frame, Rect changed, std::int64_t at_ns) {
  if (encoder_->gif == nullptr) throw std::logic_error("GIF: a frame after the end");
  const Rect area = changed.intersected(kScreenRect);
  if (area.empty()) return;
  const std::int64_t now = HundredthsOf(at_ns);
  if (now - pending_start_ >= kMinGifDelay) {
    // The pending screen has been up long enough for a frame of its own,
    // which ends here if this present changes anything.
    if (DifferingBox(frame, pending_, area).empty()) return;
    WritePending(now - pending_start_);
    pending_start_ = now;
  }
  CopyArea(frame, pending_, area);
  pending_changes_ = pending_changes_.united(area);
}

void GifAnimation::Finish(std::int64_t end_ns) {
  if (encoder_->gif == nullptr) throw std::logic_error("GIF: finished twice");
  WritePending(std::max<std::int64_t>(HundredthsOf(end_ns) - pending_start_, kMinGifDelay));
  int error = 0;
  const int status = EGifCloseFile(std::exchange(encoder_->gif, nullptr), &error);
  if (status == GIF_ERROR) {
    if (sink_error_) std::rethrow_exception(std::exchange(sink_error_, nullptr));
    throw std::runtime_error(std::string("GIF: ") + GifErrorString(error));
  }
}

void GifAnimation::WritePending(std::int64_t delay) {
  Rect area = first_frame_ ? kScreenRect : DifferingBox(pending_, shown_, pending_changes_);
  // A frame that changes nothing still holds its time: one pixel as it is.
  if (area.empty()) area = {0, 0, 0, 0};
  // Longer than one delay can hold: the rest in frames that change nothing,
  // none of them shorter than the shortest delay.
  while (delay > kMaxDelay) {
    const std::int64_t part = delay - kMaxDelay >= kMinGifDelay ? kMaxDelay : delay - kMinGifDelay;
    WriteFrame(area, static_cast<int>(part));
    delay -= part;
    area = {0, 0, 0, 0};
  }
  WriteFrame(area, static_cast<int>(delay));
  pending_changes_ = {};
  first_frame_ = false;
}

void GifAnimation::WriteFrame(Rect area, int delay) {
  GifFileType* gif = encoder_->gif;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  Check(EGifPutImageDesc(gif, area.x1, area.y1, area.width(), area.height(), false, nullptr));
  // giflib masks the line in place, so it gets a copy.
  std::vector<GifPixelType> line(static_cast<std::size_t>(area.width()));
  for (int y = area.y1; y <= area.y2; ++y) {
    std::copy_n(pending_.row(y) + area.x1, line.size(), line.begin());
    Check(EGifPutLine(gif, line.data(), area.width()));
  }
  CopyArea(pending_, shown_, area);
  ++frame_count_;
}

}  // namespace velm
