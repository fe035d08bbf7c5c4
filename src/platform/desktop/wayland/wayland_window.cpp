// The Wayland window: its surface and toplevel, the configure that sizes
// it, and the pump of the connection.
#include "platform/desktop/wayland/wayland_window.h"

#include <libdecor.h>
#include <poll.h>
#include <time.h>
#include <wayland-client.h>

// The protocols' code, written by wayland-scanner at build time.
#include <xdg-decoration-unstable-v1.h>
#include <xdg-shell.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/time_units.h"
#include "console/platform_error.h"
#include "platform/desktop/wayland/idle_and_activation.h"
#include "platform/desktop/wayland/shm_buffers.h"
#include "platform/desktop/wayland/wayland_keyboard.h"
#include "platform/desktop/wayland/wayland_objects.h"
#include "platform/desktop/wayland/wayland_registry.h"
#include "platform/scaled_view/scaled_view.h"
#include "platform/scaled_view/scaler.h"

namespace velm {

namespace {

constexpr const char* kTitle = "VELM Clock & Alarm";
constexpr const char* kAppId = "velm";  // names data/velm.desktop, and so the icon
// Commits closer together than this wait for the frame before.
constexpr std::int64_t kPacedWithinNs = 100 * kNsPerMillisecond;

// libdecor's context and frame, let go of as they end.
struct DecorDeleter {
  void operator()(libdecor* context) const { libdecor_unref(context); }
  void operator()(libdecor_frame* frame) const { libdecor_frame_unref(frame); }
};
template <typename T>
using DecorPtr = std::unique_ptr<T, DecorDeleter>;

}  // namespace

struct WaylandWindow::State {
  // In the order they are destroyed in, last first: the connection outlives
  // everything made on it.
  WaylandPtr<wl_display> display;
  std::optional<WaylandRegistry> registry;
  std::optional<WaylandKeyboard> keyboard;
  // Where the compositor draws no decorations, libdecor draws them, and
  // its frame owns the toplevel (then shell_surface and toplevel are null).
  DecorPtr<libdecor> decor;
  WaylandPtr<wl_surface> surface;
  DecorPtr<libdecor_frame> decor_frame;
  WaylandPtr<xdg_surface> shell_surface;
  WaylandPtr<xdg_toplevel> toplevel;
  WaylandPtr<zxdg_toplevel_decoration_v1> decoration;
  std::optional<IdleAndActivation> idle;
  WaylandPtr<wl_callback> frame;    // the last commit's frame, until it is shown
  std::int64_t last_commit_ns = 0;  // CLOCK_MONOTONIC
  std::optional<ShmBuffers> buffers;

  ScaledView view;  // XRGB8888: the default layout
  ScreensaverRule screensaver;
  std::vector<wl_output*> entered;  // the outputs the surface is on

  // What the toplevel's configure asks for, applied at the surface's.
  int asked_width = 0;
  int asked_height = 0;
  int bounds_width = 0;
  int bounds_height = 0;
  bool asked_fullscreen = false;
  bool asked_maximized = false;
  // The size of the window when neither maximized nor fullscreen, to go
  // back to when the compositor leaves the size to the window.
  int floating_width = 0;
  int floating_height = 0;

  bool configured = false;
  bool close_requested = false;
  bool fullscreen = false;
  int width = 0;  // the window's size, in the compositor's units
  int height = 0;
  int scale = 1;       // buffer pixels a unit
  bool sized = false;  // the view and the buffers follow the window's size

  // --- Sizes and buffers ----------------------------------------------------
  // The window's size when the compositor leaves it to the window.
  void StartSize(int& w, int& h) const {
    int room_w = bounds_width;
    int room_h = bounds_height;
    if (room_w <= 0 || room_h <= 0) {
      const WaylandRegistry::Room room = registry->RoomOnAnOutput();
      room_w = room.width;
      room_h = room.height;
    }
    const int k = room_w > 0 && room_h > 0
                      ? std::max(1, std::min(room_w / kShownWidth, room_h / kShownHeight))
                      : 1;
    w = kShownWidth * k;
    h = kShownHeight * k;
  }

  // Follows a new size or scale: the view, the buffers, the surface's
  // scale; the next commit draws and damages everything. False when the
  // window already had that size and scale.
  bool Retarget() {
    const int new_scale = registry->ScaleOf(entered);
    const int bw = width * new_scale;
    const int bh = height * new_scale;
    if (bw == view.width() && bh == view.height() && new_scale == scale && sized) return false;
    sized = true;
    scale = new_scale;
    view.Resize(bw, bh);
    buffers->Resize(bw, bh);  // the next commit makes one of the new size
    wl_surface_set_buffer_scale(surface.get(), scale);
    return true;
  }

  // Draws what is stale in a free buffer, attaches it and damages what has
  // changed since the last commit, once the compositor has configured the
  // window. Waits for a release when the compositor holds every buffer,
  // and, unless `answering_configure`, for the frame the last commit asked
  // for to be shown (one that came within kPacedWithinNs of the commit
  // before asks, and so does one that answers a configure, as the program
  // presents again straight after the window first takes a size): presents
  // that come faster than the compositor shows them are gathered into the
  // next commit, so that the compositor is never handed frames it will not
  // show, nor the buffers to hold them.
  void Commit(bool answering_configure = false) {
    static constexpr wl_callback_listener kFrameListener = {&FrameDone};
    if (!configured || !sized) return;
    if (frame && !answering_configure) return;  // FrameDone commits it
    if (!buffers->Attach(surface.get(), view)) return;
    // Only presents that come close together, and the one after a
    // configure, are paced by the frames: a clock that changes once a
    // second commits at once, and is not woken again by the frame's answer.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t now_ns = std::int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
    const bool close_together = last_commit_ns != 0 && now_ns - last_commit_ns < kPacedWithinNs;
    last_commit_ns = now_ns;
    frame.reset();
    if (close_together || answering_configure) {
      frame.reset(wl_surface_frame(surface.get()));
      wl_callback_add_listener(frame.get(), &kFrameListener, this);
    }
    wl_surface_commit(surface.get());
  }

  static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* s = static_cast<State*>(data);
    if (s->frame.get() != callback) {
      wl_callback_destroy(callback);
      return;
    }
    s->frame.reset();
    s->Commit();  // what was presented meanwhile
  }

  void OutputsChanged() {
    if (configured) {
      Retarget();
      Commit();
    }
  }

  void FollowScreenSaver() {
    if (const std::optional<bool> hold = screensaver.Follow(fullscreen))
      idle->HoldOffScreensaver(*hold);
  }

  // --- Listeners --------------------------------------------------------------
  static void SurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto* s = static_cast<State*>(data);
    s->entered.push_back(output);
    s->OutputsChanged();
  }
  static void SurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto* s = static_cast<State*>(data);
    std::erase(s->entered, output);
    if (!s->entered.empty()) s->OutputsChanged();
  }
  static constexpr wl_surface_listener kSurfaceListener = {&SurfaceEnter, &SurfaceLeave};

  static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h,
                                wl_array* states) {
    auto* s = static_cast<State*>(data);
    s->asked_width = w;
    s->asked_height = h;
    s->asked_fullscreen = false;
    s->asked_maximized = false;
    const std::span<const std::uint32_t> each(static_cast<const std::uint32_t*>(states->data),
                                              states->size / sizeof(std::uint32_t));
    for (std::uint32_t state : each) {
      if (state == XDG_TOPLEVEL_STATE_FULLSCREEN) s->asked_fullscreen = true;
      if (state == XDG_TOPLEVEL_STATE_MAXIMIZED) s->asked_maximized = true;
    }
  }
  static void ToplevelClose(void* data, xdg_toplevel*) {
    static_cast<State*>(data)->close_requested = true;
  }
  static void ToplevelBounds(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h) {
    auto* s = static_cast<State*>(data);
    s->bounds_width = w;
    s->bounds_height = h;
  }
  static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
  static constexpr xdg_toplevel_listener kToplevelListener = {
      &ToplevelConfigure, &ToplevelClose, &ToplevelBounds, &ToplevelCapabilities};

  // Applies what the last configure asked for: the window's size (the
  // content's, without decorations), its view and buffers, and a commit
  // that answers the configure.
  void ApplyConfigure() {
    int w = asked_width;
    int h = asked_height;
    if (w <= 0 || h <= 0) {
      if (floating_width > 0) {
        w = floating_width;
        h = floating_height;
      } else {
        StartSize(w, h);
      }
    }
    if (!asked_fullscreen && !asked_maximized) {
      floating_width = w;
      floating_height = h;
    }
    width = w;
    height = h;
    fullscreen = asked_fullscreen;
    configured = true;
    FollowScreenSaver();
    const bool resized = Retarget();
    if (decor_frame) {
      // libdecor acknowledges the configure and lays its decorations
      // around the content's size.
      libdecor_state* state = libdecor_state_new(width, height);
      libdecor_frame_commit(decor_frame.get(), state, decor_configuration);
      libdecor_state_free(state);
    }
    // Every configure is answered by a commit. One that leaves the size as
    // it was (a change of state alone: focus, maximised at the same size)
    // asks for no new picture: the buffer shown stays, and what the clock
    // presented meanwhile goes with its own commit, so no buffer is made for
    // it while the compositor holds the last.
    if (resized) {
      Commit(true);
    } else {
      wl_surface_commit(surface.get());
    }
  }

  static void SurfaceConfigure(void* data, xdg_surface* shell_surface, std::uint32_t serial) {
    xdg_surface_ack_configure(shell_surface, serial);
    static_cast<State*>(data)->ApplyConfigure();
  }

  // --- libdecor's frame -------------------------------------------------------
  libdecor_configuration* decor_configuration = nullptr;  // while it is applied

  static void DecorConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                             void* data) {
    auto* s = static_cast<State*>(data);
    int w = 0;
    int h = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame, &w, &h)) w = h = 0;
    s->asked_width = w;
    s->asked_height = h;
    libdecor_window_state window_state = LIBDECOR_WINDOW_STATE_NONE;
    if (libdecor_configuration_get_window_state(configuration, &window_state)) {
      s->asked_fullscreen = (window_state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
      s->asked_maximized = (window_state & LIBDECOR_WINDOW_STATE_MAXIMIZED) != 0;
    }
    s->decor_configuration = configuration;
    s->ApplyConfigure();
    s->decor_configuration = nullptr;
  }
  static void DecorClose(libdecor_frame*, void* data) {
    static_cast<State*>(data)->close_requested = true;
  }
  // The decorations have changed: their subsurfaces show with the next
  // commit of the window's surface.
  static void DecorCommit(libdecor_frame*, void* data) {
    wl_surface_commit(static_cast<State*>(data)->surface.get());
  }
  static void DecorDismissPopup(libdecor_frame*, const char*, void*) {}
  // libdecor's errors are of a compositor without xdg-shell, which Open
  // has ruled out before it starts libdecor.
  static void DecorError(libdecor*, libdecor_error, const char*) {}
  static constexpr xdg_surface_listener kShellSurfaceListener = {&SurfaceConfigure};
};

std::unique_ptr<WaylandWindow> WaylandWindow::Open(const std::string& display_name,
                                                   bool fullscreen) {
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display.reset(wl_display_connect(display_name.empty() ? nullptr : display_name.c_str()));
  if (!s.display) return nullptr;
  wl_display* display = s.display.get();
  s.registry.emplace(display, WaylandRegistry::Hooks{
                                  [&s](wl_seat* seat) { s.keyboard.emplace(seat); },
                                  [&s] { s.OutputsChanged(); },
                              });
  const auto closed = [&display_name] {
    return PlatformError("cannot open a window (the compositor " + display_name +
                         " closed the connection)");
  };
  // The globals, then what the outputs and the seat say of themselves.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) throw closed();
  const WaylandRegistry& globals = *s.registry;
  if (globals.compositor() == nullptr || globals.shm() == nullptr || globals.wm_base() == nullptr) {
    throw PlatformError("cannot open a window (the compositor " + display_name +
                        " offers no xdg-shell with shared memory)");
  }
  s.buffers.emplace(globals.shm(), [&s] { s.Commit(); });
  s.surface.reset(wl_compositor_create_surface(globals.compositor()));
  wl_surface_add_listener(s.surface.get(), &State::kSurfaceListener, &s);
  if (globals.decorations() != nullptr) {
    s.shell_surface.reset(xdg_wm_base_get_xdg_surface(globals.wm_base(), s.surface.get()));
    xdg_surface_add_listener(s.shell_surface.get(), &State::kShellSurfaceListener, &s);
    s.toplevel.reset(xdg_surface_get_toplevel(s.shell_surface.get()));
    xdg_toplevel_add_listener(s.toplevel.get(), &State::kToplevelListener, &s);
    xdg_toplevel_set_title(s.toplevel.get(), kTitle);
    xdg_toplevel_set_app_id(s.toplevel.get(), kAppId);
    xdg_toplevel_set_min_size(s.toplevel.get(), 1, 1);
    s.decoration.reset(zxdg_decoration_manager_v1_get_toplevel_decoration(globals.decorations(),
                                                                          s.toplevel.get()));
    zxdg_toplevel_decoration_v1_set_mode(s.decoration.get(),
                                         ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    if (fullscreen) xdg_toplevel_set_fullscreen(s.toplevel.get(), nullptr);
  } else {
    // The compositor draws no decorations (mutter): libdecor's plugin
    // draws a title bar and borders around the surface, in subsurfaces
    // of its own, and makes the toplevel.
    static libdecor_interface decor_interface = [] {
      libdecor_interface each{};  // the reserved entries null
      each.error = &State::DecorError;
      return each;
    }();
    static libdecor_frame_interface frame_interface = [] {
      libdecor_frame_interface each{};
      each.configure = &State::DecorConfigure;
      each.close = &State::DecorClose;
      each.commit = &State::DecorCommit;
      each.dismiss_popup = &State::DecorDismissPopup;
      return each;
    }();
    s.decor.reset(libdecor_new(display, &decor_interface));
    if (!s.decor) throw PlatformError("cannot open a window (libdecor could not start)");
    s.decor_frame.reset(libdecor_decorate(s.decor.get(), s.surface.get(), &frame_interface, &s));
    if (!s.decor_frame) throw PlatformError("cannot open a window (libdecor made no frame)");
    libdecor_frame_set_title(s.decor_frame.get(), kTitle);
    libdecor_frame_set_app_id(s.decor_frame.get(), kAppId);
    libdecor_frame_set_min_content_size(s.decor_frame.get(), 1, 1);
    libdecor_frame_map(s.decor_frame.get());
    // libdecor makes the toplevel once it has the compositor's globals;
    // fullscreen is asked of the toplevel, and so after.
    if (fullscreen) {
      while (libdecor_frame_get_xdg_toplevel(s.decor_frame.get()) == nullptr && !s.configured) {
        if (wl_display_dispatch(display) < 0) throw closed();
      }
      libdecor_frame_set_fullscreen(s.decor_frame.get(), nullptr);
    }
  }
  s.idle.emplace(display, globals.inhibits(), globals.activation(), s.surface.get());
  // The first commit, without a buffer, asks for the first configure; the
  // window is shown with the buffer that answers it.
  wl_surface_commit(s.surface.get());
  while (!s.configured) {
    if (wl_display_dispatch(display) < 0) throw closed();
  }
  return std::unique_ptr<WaylandWindow>(new WaylandWindow(display_name, std::move(state)));
}

WaylandWindow::WaylandWindow(std::string display_name, std::unique_ptr<State> state)
    : display_name_(std::move(display_name)),
      state_(std::move(state)),
      link_(std::make_unique<WaylandDisplayLink>(
          state_->display.get(), display_name_.empty() ? "wayland-0" : display_name_)) {}

WaylandWindow::~WaylandWindow() = default;

void WaylandWindow::Show(const Framebuffer& frame, Rect changed) {
  if (!state_) return;
  State& s = *state_;
  for (const Rect& area : s.view.Take(frame, changed)) s.buffers->Add(area);
  s.Commit();
  wl_display_flush(s.display.get());
}

bool WaylandWindow::Pump(KeyBuffer& keys) {
  if (!state_) return false;
  State& s = *state_;
  if (s.keyboard) s.keyboard->CollectInto(&keys);
  wl_display* d = s.display.get();
  while (wl_display_prepare_read(d) != 0) wl_display_dispatch_pending(d);
  wl_display_flush(d);
  pollfd fd{wl_display_get_fd(d), POLLIN, 0};
  if (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
    wl_display_read_events(d);
  } else {
    wl_display_cancel_read(d);
  }
  wl_display_dispatch_pending(d);
  wl_display_flush(d);
  if (s.keyboard) s.keyboard->CollectInto(nullptr);
  if (const int error = wl_display_get_error(d); error != 0 && error != EPIPE) {
    throw PlatformError("the compositor " + display_name_ + " ended the connection (" +
                        std::strerror(error) + ")");
  }
  return s.close_requested;
}

bool WaylandWindow::WantsScreenKeptOn() const {
  return state_ && state_->fullscreen && state_->registry->inhibits() == nullptr;
}

void WaylandWindow::RequestAttention() {
  if (state_) state_->idle->RequestAttention();
}

bool WaylandWindow::WaitForEvents(std::int64_t timeout_ns, int signal_fd, PollSleeper* sleeper) {
  std::array<pollfd, 1> signal{{{signal_fd, POLLIN, 0}}};
  return sleeper != nullptr ? sleeper->Sleep(signal, timeout_ns) : PollFor(signal, timeout_ns);
}

void WaylandWindow::Abandon() {
  link_.reset();
  static_cast<void>(state_.release());
}

}  // namespace velm
