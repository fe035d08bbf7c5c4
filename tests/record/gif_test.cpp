// The animated GIF, decoded with giflib: its delays against the run's
// length, its frames replayed against the screens the program presented,
// merging of short screens, changed rectangles, long delays and a sink that
// fails.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "console/screen/palette.h"
#include "record/gif_animation.h"
#include "support/time_units.h"
#include "support/virtual_run.h"

namespace velm {
namespace {

using test::kMs;
using test::kSec;

using test::VirtualRun;

struct GifFrame {
  Rect area;
  int delay = 0;  // hundredths
  int disposal = 0;
  std::vector<std::uint8_t> pixels;  // area.width() * area.height()
};

struct DecodedGif {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  bool loops = false;                  // has the NETSCAPE2.0 extension
  std::vector<GifFrame> frames;
};

DecodedGif DecodeGif(std::span<const std::uint8_t> bytes) {
  struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
  } source{bytes};
  const auto read = [](GifFileType* gif, GifByteType* out, int length) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(length), s->bytes.size() - s->at);
    std::memcpy(out, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<int>(n);
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read, &error);
  if (gif == nullptr) throw std::runtime_error(GifErrorString(error));
  const std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) {
    int e = 0;
    DGifCloseFile(g, &e);
  });
  if (DGifSlurp(gif) != GIF_OK) throw std::runtime_error(GifErrorString(gif->Error));

  DecodedGif out;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType c = gif->SColorMap->Colors[i];
      out.palette.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
    }
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int b = 0; b < image.ExtensionBlockCount; ++b) {
      const ExtensionBlock& block = image.ExtensionBlocks[b];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        out.loops = true;
      }
    }
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) != GIF_OK)
      throw std::runtime_error("a frame without a delay");
    const GifImageDesc& d = image.ImageDesc;
    if (d.Interlace || d.ColorMap != nullptr)
      throw std::runtime_error("unexpected interlace or local palette");
    GifFrame frame{
        {d.Left, d.Top, d.Left + d.Width - 1, d.Top + d.Height - 1},
        control.DelayTime,
        control.DisposalMode,
        {image.RasterBits, image.RasterBits + static_cast<std::size_t>(d.Width) * d.Height}};
    out.frames.push_back(std::move(frame));
  }
  return out;
}

// Lays `frame` over `canvas` (the frames here are never disposed).
void Apply(const GifFrame& frame, Framebuffer& canvas) {
  std::size_t i = 0;
  for (int y = frame.area.y1; y <= frame.area.y2; ++y) {
    for (int x = frame.area.x1; x <= frame.area.x2; ++x) canvas.set(x, y, frame.pixels[i++]);
  }
}

std::size_t HashOf(const Framebuffer& frame) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(frame.data()), kScreenWidth * kScreenHeight));
}

// A screen as the program presented it: its time in hundredths and its
// content's hash.
struct Presented {
  std::int64_t at = 0;
  std::size_t hash = 0;
};

TEST(GifTiming, HundredthsRoundToNearestHalfToEven) {
  struct Case {
    std::int64_t ns;
    std::int64_t hundredths;
  };
  const Case cases[] = {
      {0, 0},          {4'999'999, 0},    {5'000'000, 0},  {5'000'001, 1},
      {10'000'000, 1}, {15'000'000, 2},   {25'000'000, 2}, {25'000'001, 3},
      {35'000'000, 4}, {60 * kSec, 6000}, {-5'000'000, 0}, {-15'000'000, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(HundredthsOf(c.ns), c.hundredths) << c.ns;
}

// Whole runs: the GIF must play exactly what the program showed, when it
// showed it.
TEST(GifAnimation, ReplayingTheFramesShowsEveryScreenAtItsTime) {
  struct Case {
    const char* what;
    VirtualRun run;
  };
  const Case cases[] = {
      {"start-up, sweep, flashing and ticking", VirtualRun().Until("+12")},
      {"a key ends the run", VirtualRun().Start("08:59:55").Key("+9", "esc").Until("+40")},
      {"the alarm with QUIT and a step of the clock",
       VirtualRun().Start("07:29:50").Tail("07:30 quit").Step("+7", "+1.5").Until("+40")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordOptions options = c.run.Options();
    options.gif = "unused.gif";  // asks for the GIF; RunVirtual writes no file
    std::vector<Presented> presented;
    std::int64_t changing_presents = 0;
    std::size_t last_hash = HashOf(Framebuffer{});
    const RecordResult r =
        test::RunVirtual(options, [&](const Framebuffer& frame, Rect, std::int64_t at_ns) {
          const std::size_t hash = HashOf(frame);
          if (hash != last_hash) ++changing_presents;
          last_hash = hash;
          presented.push_back({HundredthsOf(at_ns), hash});
        });
    ASSERT_FALSE(r.gif.empty());
    const DecodedGif gif = DecodeGif(r.gif);

    EXPECT_EQ(gif.width, kScreenWidth);
    EXPECT_EQ(gif.height, kScreenHeight);
    EXPECT_EQ(gif.palette, std::vector<std::uint32_t>(kPalette.begin(), kPalette.end()));
    EXPECT_TRUE(gif.loops);
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_EQ(gif.frames.front().area, kScreenRect);

    // The delays add up to the run's length (the last frame may be held for
    // the shortest delay when the run ends right after it).
    const std::int64_t length = HundredthsOf(r.end_ns);
    const std::int64_t total =
        std::accumulate(gif.frames.begin(), gif.frames.end(), std::int64_t{0},
                        [](std::int64_t s, const GifFrame& f) { return s + f.delay; });
    EXPECT_GE(total, length);
    EXPECT_LE(total, length + kMinGifDelay);

    // Frame k is up from start[k] to start[k + 1]; after it the canvas must
    // be the program's screen as it stood just before start[k + 1].
    const Framebuffer blank;
    Framebuffer canvas;
    std::int64_t start = 0;
    std::size_t next = 0;  // the first present not yet reached
    std::size_t program_hash = HashOf(blank);
    for (std::size_t k = 0; k < gif.frames.size(); ++k) {
      const GifFrame& frame = gif.frames[k];
      SCOPED_TRACE("frame " + std::to_string(k) + " from " + std::to_string(start) + "/100 s");
      EXPECT_GE(frame.delay, kMinGifDelay);
      EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
      ASSERT_FALSE(frame.area.empty());
      ASSERT_EQ(frame.area.intersected(kScreenRect), frame.area);
      Apply(frame, canvas);
      start += frame.delay;
      if (k + 1 == gif.frames.size()) break;
      while (next < presented.size() && presented[next].at < start)
        program_hash = presented[next++].hash;
      EXPECT_EQ(HashOf(canvas), program_hash);
    }
    EXPECT_TRUE(canvas == r.final_frame) << "the last frame leaves the final screen";

    // Every screen that stood for the shortest delay or longer has a frame
    // of its own; no frame is made without a change to show.
    std::int64_t lasting = 0;
    for (std::size_t i = 0; i < presented.size(); ++i) {
      const std::int64_t until = i + 1 < presented.size() ? presented[i + 1].at : length;
      const std::size_t before = i == 0 ? HashOf(blank) : presented[i - 1].hash;
      if (presented[i].hash != before && until - presented[i].at >= kMinGifDelay) ++lasting;
    }
    EXPECT_GE(static_cast<std::int64_t>(gif.frames.size()), lasting);
    EXPECT_LE(static_cast<std::int64_t>(gif.frames.size()), changing_presents + 1);
    EXPECT_GE(static_cast<std::int64_t>(gif.frames.size()), r.end_ns / kSec)
        << "at least a frame a second";
  }
}

// A screen with pixel (x, y) set to `colour` on top of `base`.
Framebuffer With(Framebuffer base, int x, int y, std::uint8_t colour) {
  base.set(x, y, colour);
  return base;
}

DecodedGif Animate(const std::function<void(GifAnimation&)>& script) {
  std::vector<std::uint8_t> bytes;
  GifAnimation animation(AppendTo(bytes));
  script(animation);
  return DecodeGif(bytes);
}

TEST(GifAnimation, ShortScreensMergeIntoTheNextAndOnlyChangesAreStored) {
  const Framebuffer a = With({}, 10, 10, 4);
  const Framebuffer b = With(a, 20, 30, 5);
  const Framebuffer c = With(a, 20, 30, 6);
  const Framebuffer d = With(c, 600, 300, 15);
  const DecodedGif gif = Animate([&](GifAnimation& g) {
    g.Add(a, kScreenRect, 0);
    g.Add(b, {20, 30, 20, 30}, 3 * kMs);   // the same hundredth
    g.Add(c, {20, 30, 20, 30}, 8 * kMs);   // the next one: still too short a frame
    g.Add(d, kScreenRect, 1004 * kMs);     // the whole screen said changed, one pixel is
    g.Add(d, {0, 0, 99, 99}, 1500 * kMs);  // presented again unchanged: no frame
    g.Finish(2 * kSec);
  });
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].area, kScreenRect);
  EXPECT_EQ(gif.frames[0].delay, 100);
  Framebuffer canvas;
  Apply(gif.frames[0], canvas);
  EXPECT_TRUE(canvas == c) << "the merged screens show the last state";
  EXPECT_EQ(gif.frames[1].area, (Rect{600, 300, 600, 300}));
  EXPECT_EQ(gif.frames[1].delay, 100);
  Apply(gif.frames[1], canvas);
  EXPECT_TRUE(canvas == d);
}

TEST(GifAnimation, ABlankStartAChangeUndoneAndALongWait) {
  const Framebuffer a = With({}, 5, 5, 9);
  const DecodedGif gif = Animate([&](GifAnimation& g) {
    g.Add(a, kScreenRect, 500 * kMs);               // the blank screen stands until then
    g.Add(Framebuffer{}, {5, 5, 5, 5}, 800 * kMs);  // undone
    g.Add(a, {5, 5, 5, 5}, 801 * kMs);              // and redone within the hundredth
    g.Add(With(a, 6, 5, 9), {6, 5, 6, 5}, 1000 * kSec);
    g.Finish(1000 * kSec + 5 * kMs);  // ends right after: the shortest delay
  });
  std::vector<int> delays;
  for (const GifFrame& f : gif.frames) delays.push_back(f.delay);
  // Blank 0-0.5 s; a 0.5-0.8 s; the undone-and-redone a again 0.8 s to
  // 1000 s, in the longest delays a GIF can hold; the last change.
  EXPECT_EQ(delays, (std::vector<int>{50, 30, 65535, 34385, kMinGifDelay}));
  Framebuffer canvas;
  for (const GifFrame& f : gif.frames) Apply(f, canvas);
  EXPECT_TRUE(canvas == With(a, 6, 5, 9));
  EXPECT_TRUE(std::all_of(gif.frames[0].pixels.begin(), gif.frames[0].pixels.end(),
                          [](std::uint8_t p) { return p == 0; }));
  EXPECT_EQ(gif.frames[2].area.width() * gif.frames[2].area.height(), 1);
  EXPECT_EQ(gif.frames[4].area, (Rect{6, 5, 6, 5}));
}

TEST(GifAnimation, ASinkThatFailsStopsTheEncoder) {
  std::size_t allowed = 0;
  const ByteSink sink = [&allowed](std::span<const std::uint8_t> bytes) {
    if (bytes.size() > allowed) throw std::runtime_error("disk full");
    allowed -= bytes.size();
  };
  // At once, with the header.
  EXPECT_THROW(GifAnimation{sink}, std::runtime_error);
  // Or at the first frame written.
  allowed = 200;
  GifAnimation animation(sink);
  animation.Add(With({}, 1, 1, 3), kScreenRect, 0);
  try {
    animation.Finish(kSec);
    ADD_FAILURE() << "the failure went unnoticed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
}

}  // namespace
}  // namespace velm
