// The Wayland window: the registry, the toplevel's configure, the buffers
// and their damage, the keyboard.
#include "platform/desktop/wayland/wayland_window.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

// The protocols' code, written by wayland-scanner at build time.
#include <idle-inhibit-unstable-v1.h>
#include <xdg-activation-v1.h>
#include <xdg-decoration-unstable-v1.h>
#include <xdg-shell.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <span>

#include "console/platform_error.h"
#include "console/screen/palette.h"
#include "platform/scaled_view/changed_areas.h"

namespace velm {

namespace {

constexpr const char* kTitle = "VELM Clock & Alarm";
constexpr const char* kAppId = "velm";  // names data/velm.desktop, and so the icon
// A buffer remembers this many stale areas; more become the one around them.
constexpr std::size_t kMaxStale = 16;

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// XRGB8888, the format every compositor takes: 0x00RRGGBB in a 32-bit word.
TargetColours XrgbColours() {
  TargetColours colours;
  for (std::size_t i = 0; i < kPalette.size(); ++i) colours.palette[i] = kPalette[i];
  colours.black = 0;
  return colours;
}

}  // namespace

struct WaylandWindow::State {
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;  // its shared memory, mapped
    std::size_t bytes = 0;
    bool busy = false;          // attached, not yet released by the compositor
    std::vector<Rect> stale;    // window areas changed since it was last drawn
  };
  struct Output {
    int scale = 1;
    int width = 0;  // the current mode, in the output's pixels
    int height = 0;
  };

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  zxdg_decoration_manager_v1* decorations = nullptr;
  zwp_idle_inhibit_manager_v1* inhibits = nullptr;
  xdg_activation_v1* activation = nullptr;
  std::map<wl_output*, Output> outputs;
  std::vector<wl_output*> entered;  // the outputs the surface is on

  wl_surface* surface = nullptr;
  xdg_surface* shell_surface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  zwp_idle_inhibitor_v1* inhibitor = nullptr;
  xdg_activation_token_v1* token = nullptr;

  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* key_state = nullptr;
  std::vector<KeyPress>* keys = nullptr;  // where Pump collects them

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
  int scale = 1;  // buffer pixels a unit

  std::vector<Buffer> buffers;  // made as they are needed, at most three
  int buffer_width = 0;
  int buffer_height = 0;
  bool sized = false;  // buffer_width and buffer_height follow the window
  wl_callback* frame = nullptr;  // the last commit's frame, until it is shown
  bool frame_pending = false;

  Framebuffer shown;
  Scaler scaler;
  TargetColours colours = XrgbColours();
  // Window areas (buffer pixels) changed since the last commit, which the
  // next one damages; `redraw_all` when the whole window is to be drawn.
  std::vector<Rect> undamaged;
  bool redraw_all = true;

  // --- Sizes and buffers ----------------------------------------------------
  [[nodiscard]] int OutputScale() const {
    int best = 0;
    for (wl_output* output : entered) {
      if (auto it = outputs.find(output); it != outputs.end()) best = std::max(best, it->second.scale);
    }
    if (best == 0) {
      // Not on any output yet: the first one's scale is the likeliest.
      for (const auto& [output, info] : outputs) best = std::max(best, info.scale);
    }
    return std::max(best, 1);
  }

  // The window's size when the compositor leaves it to the window.
  void StartSize(int& w, int& h) const {
    int room_w = bounds_width;
    int room_h = bounds_height;
    if (room_w <= 0 || room_h <= 0) {
      for (const auto& [output, info] : outputs) {
        if (info.width > 0 && info.height > 0) {
          room_w = info.width / std::max(info.scale, 1);
          room_h = info.height / std::max(info.scale, 1);
          break;
        }
      }
    }
    const int k = room_w > 0 && room_h > 0
                      ? std::max(1, std::min(room_w / kShownWidth, room_h / kShownHeight))
                      : 1;
    w = kShownWidth * k;
    h = kShownHeight * k;
  }

  void DropBuffers() {
    for (Buffer& b : buffers) {
      if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
      if (b.pixels != nullptr) munmap(b.pixels, b.bytes);
    }
    buffers.clear();
  }

  // One more buffer of the current size and scale, in shared memory of its
  // own, with everything in it stale; false when there is no memory for it.
  bool AddBuffer() {
    const std::size_t stride = static_cast<std::size_t>(buffer_width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(buffer_height);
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
    // The buffer keeps the memory; the pool and the descriptor are not
    // needed once it is made.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    Buffer b;
    b.buffer = wl_shm_pool_create_buffer(pool, 0, buffer_width, buffer_height,
                                         static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    b.pixels = static_cast<std::uint32_t*>(memory);
    b.bytes = bytes;
    b.stale = {WholeWindow()};
    wl_buffer_add_listener(b.buffer, &kBufferListener, this);
    buffers.push_back(std::move(b));
    return true;
  }

  // A buffer the compositor does not hold: one already made, or a new one
  // while there are fewer than three (most compositors let go of the one
  // shown before the next present, so one is often all there is).
  bool FreeBufferIndex(std::size_t& index) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      if (!buffers[i].busy) {
        index = i;
        return true;
      }
    }
    if (buffers.size() >= 3 || !AddBuffer()) return false;
    index = buffers.size() - 1;
    return true;
  }

  [[nodiscard]] Rect WholeWindow() const { return {0, 0, buffer_width - 1, buffer_height - 1}; }

  // Follows a new size or scale: the scaler, the buffers, the surface's
  // scale; the next commit draws and damages everything.
  void Retarget() {
    const int new_scale = OutputScale();
    const int bw = width * new_scale;
    const int bh = height * new_scale;
    if (bw == buffer_width && bh == buffer_height && new_scale == scale && sized) return;
    sized = true;
    scale = new_scale;
    buffer_width = bw;
    buffer_height = bh;
    scaler.Resize(bw, bh);
    DropBuffers();  // the next commit makes one of the new size
    wl_surface_set_buffer_scale(surface, scale);
    redraw_all = true;
  }

  void AddChange(Rect area) {
    if (area.empty()) return;
    undamaged.push_back(area);
    for (Buffer& b : buffers) {
      b.stale.push_back(area);
      if (b.stale.size() > kMaxStale) {
        Rect all;
        for (const Rect& r : b.stale) all = all.united(r);
        b.stale = {all};
      }
    }
  }

  // Draws what is stale in a free buffer, attaches it and damages what has
  // changed since the last commit. Waits for a release when the compositor
  // holds every buffer, and, unless `answering_configure`, for the frame
  // the last commit asked for to be shown: presents that come faster than
  // the compositor shows them are gathered into the next commit, so that
  // the compositor is never handed frames it will not show, nor the
  // buffers to hold them.
  void Commit(bool answering_configure = false) {
    if (!configured || !sized) return;
    if (frame_pending && !answering_configure) return;  // FrameDone commits it
    if (redraw_all) {
      for (Buffer& b : buffers) b.stale = {WholeWindow()};
      undamaged = {WholeWindow()};
      redraw_all = false;
    }
    if (undamaged.empty()) return;
    std::size_t index = 0;
    if (!FreeBufferIndex(index)) return;  // the release commits it
    Buffer& b = buffers[index];
    const PixelTarget target{b.pixels, buffer_width, buffer_width, buffer_height};
    for (const Rect& area : b.stale) {
      const Rect clipped = area.intersected(WholeWindow());
      if (!clipped.empty()) scaler.Draw(shown, colours, clipped, target);
    }
    b.stale.clear();
    wl_surface_attach(surface, b.buffer, 0, 0);
    for (const Rect& area : undamaged) {
      const Rect clipped = area.intersected(WholeWindow());
      if (!clipped.empty()) {
        wl_surface_damage_buffer(surface, clipped.x1, clipped.y1, clipped.width(), clipped.height());
      }
    }
    undamaged.clear();
    b.busy = true;
    if (frame != nullptr) wl_callback_destroy(frame);
    frame = wl_surface_frame(surface);
    wl_callback_add_listener(frame, &kFrameListener, this);
    frame_pending = true;
    wl_surface_commit(surface);
  }

  // --- The screensaver rule -------------------------------------------------
  void FollowScreenSaver() {
    if (inhibits == nullptr) return;
    if (fullscreen && inhibitor == nullptr) {
      inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(inhibits, surface);
    } else if (!fullscreen && inhibitor != nullptr) {
      zwp_idle_inhibitor_v1_destroy(inhibitor);
      inhibitor = nullptr;
    }
  }

  // --- Listeners --------------------------------------------------------------
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* s = static_cast<State*>(data);
    const std::string_view is(interface);
    if (is == wl_compositor_interface.name) {
      s->compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (is == wl_shm_interface.name) {
      s->shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (is == xdg_wm_base_interface.name) {
      s->wm_base = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 4);
      xdg_wm_base_add_listener(s->wm_base, &kWmBaseListener, s);
    } else if (is == wl_seat_interface.name && s->seat == nullptr) {
      s->seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 4);
      wl_seat_add_listener(s->seat, &kSeatListener, s);
    } else if (is == wl_output_interface.name) {
      auto* output = Bind<wl_output>(registry, name, &wl_output_interface, version, 2);
      s->outputs[output] = Output{};
      wl_output_add_listener(output, &kOutputListener, s);
    } else if (is == zxdg_decoration_manager_v1_interface.name) {
      s->decorations = Bind<zxdg_decoration_manager_v1>(
          registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (is == zwp_idle_inhibit_manager_v1_interface.name) {
      s->inhibits = Bind<zwp_idle_inhibit_manager_v1>(
          registry, name, &zwp_idle_inhibit_manager_v1_interface, version, 1);
    } else if (is == xdg_activation_v1_interface.name) {
      s->activation =
          Bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, version, 1);
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

  static void Ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
  }
  static constexpr xdg_wm_base_listener kWmBaseListener = {&Ping};

  static void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {}
  static void OutputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t w,
                         std::int32_t h, std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    Output& info = static_cast<State*>(data)->outputs[output];
    info.width = w;
    info.height = h;
  }
  static void OutputDone(void* data, wl_output*) {
    auto* s = static_cast<State*>(data);
    if (s->configured) {
      s->Retarget();
      s->Commit();
    }
  }
  static void OutputScaleEvent(void* data, wl_output* output, std::int32_t factor) {
    static_cast<State*>(data)->outputs[output].scale = std::max(1, factor);
  }
  static constexpr wl_output_listener kOutputListener = {&OutputGeometry, &OutputMode, &OutputDone,
                                                         &OutputScaleEvent, nullptr, nullptr};

  static void SurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto* s = static_cast<State*>(data);
    s->entered.push_back(output);
    if (s->configured) {
      s->Retarget();
      s->Commit();
    }
  }
  static void SurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto* s = static_cast<State*>(data);
    std::erase(s->entered, output);
    if (s->configured && !s->entered.empty()) {
      s->Retarget();
      s->Commit();
    }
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

  static void SurfaceConfigure(void* data, xdg_surface* shell_surface, std::uint32_t serial) {
    auto* s = static_cast<State*>(data);
    xdg_surface_ack_configure(shell_surface, serial);
    int w = s->asked_width;
    int h = s->asked_height;
    if (w <= 0 || h <= 0) {
      if (s->floating_width > 0) {
        w = s->floating_width;
        h = s->floating_height;
      } else {
        s->StartSize(w, h);
      }
    }
    if (!s->asked_fullscreen && !s->asked_maximized) {
      s->floating_width = w;
      s->floating_height = h;
    }
    s->width = w;
    s->height = h;
    s->fullscreen = s->asked_fullscreen;
    s->configured = true;
    s->FollowScreenSaver();
    s->Retarget();
    // Every configure is answered by a commit, even one that changes nothing.
    if (s->undamaged.empty() && !s->redraw_all) s->redraw_all = true;
    s->Commit(true);
  }
  static constexpr xdg_surface_listener kShellSurfaceListener = {&SurfaceConfigure};

  static void BufferRelease(void* data, wl_buffer* buffer) {
    auto* s = static_cast<State*>(data);
    for (Buffer& b : s->buffers) {
      if (b.buffer == buffer) b.busy = false;
    }
    s->Commit();  // a present that found every buffer held
  }
  static constexpr wl_buffer_listener kBufferListener = {&BufferRelease};

  static void FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* s = static_cast<State*>(data);
    wl_callback_destroy(callback);
    if (s->frame == callback) {
      s->frame = nullptr;
      s->frame_pending = false;
      s->Commit();  // what was presented meanwhile
    }
  }
  static constexpr wl_callback_listener kFrameListener = {&FrameDone};

  static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* s = static_cast<State*>(data);
    const bool has = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has && s->keyboard == nullptr) {
      s->keyboard = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(s->keyboard, &kKeyboardListener, s);
    } else if (!has && s->keyboard != nullptr) {
      wl_keyboard_destroy(s->keyboard);
      s->keyboard = nullptr;
    }
  }
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeatListener = {&SeatCapabilities, &SeatName};

  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size) {
    auto* s = static_cast<State*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
      close(fd);
      return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    if (s->xkb == nullptr) s->xkb = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    xkb_keymap* keymap =
        s->xkb == nullptr ? nullptr
                          : xkb_keymap_new_from_buffer(s->xkb, static_cast<const char*>(text),
                                                       strnlen(static_cast<const char*>(text), size),
                                                       XKB_KEYMAP_FORMAT_TEXT_V1,
                                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) return;
    if (s->key_state != nullptr) xkb_state_unref(s->key_state);
    if (s->keymap != nullptr) xkb_keymap_unref(s->keymap);
    s->keymap = keymap;
    s->key_state = xkb_state_new(keymap);
  }
  static void KeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void KeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                       std::uint32_t state) {
    auto* s = static_cast<State*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || s->keys == nullptr) return;
    KeyModifiers mods;
    if (s->key_state != nullptr) {
      const auto on = [s](const char* name) {
        return xkb_state_mod_name_is_active(s->key_state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
      };
      mods.shift = on(XKB_MOD_NAME_SHIFT);
      mods.ctrl = on(XKB_MOD_NAME_CTRL);
      mods.alt = on(XKB_MOD_NAME_ALT);
      mods.caps_lock = on(XKB_MOD_NAME_CAPS);
      mods.num_lock = on(XKB_MOD_NAME_NUM);
    }
    // xkbcommon numbers keys as X does, 8 above the input codes.
    const xkb_keysym_t keysym =
        s->key_state != nullptr ? xkb_state_key_get_one_sym(s->key_state, key + 8) : XKB_KEY_NoSymbol;
    s->keys->push_back({key, keysym, mods});
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* s = static_cast<State*>(data);
    if (s->key_state != nullptr) {
      xkb_state_update_mask(s->key_state, depressed, latched, locked, 0, 0, group);
    }
  }
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
  static constexpr wl_keyboard_listener kKeyboardListener = {
      &Keymap, &KeyboardEnter, &KeyboardLeave, &KeyEvent, &Modifiers, &RepeatInfo};

  static void TokenDone(void* data, xdg_activation_token_v1* token, const char* text) {
    auto* s = static_cast<State*>(data);
    xdg_activation_v1_activate(s->activation, text, s->surface);
    xdg_activation_token_v1_destroy(token);
    if (s->token == token) s->token = nullptr;
  }
  static constexpr xdg_activation_token_v1_listener kTokenListener = {&TokenDone};

  // --- The end ---------------------------------------------------------------
  void Destroy() {
    DropBuffers();
    if (frame != nullptr) wl_callback_destroy(frame);
    if (token != nullptr) xdg_activation_token_v1_destroy(token);
    if (inhibitor != nullptr) zwp_idle_inhibitor_v1_destroy(inhibitor);
    if (decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration);
    if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
    if (shell_surface != nullptr) xdg_surface_destroy(shell_surface);
    if (surface != nullptr) wl_surface_destroy(surface);
    if (keyboard != nullptr) wl_keyboard_destroy(keyboard);
    if (seat != nullptr) wl_seat_destroy(seat);
    for (const auto& [output, info] : outputs) wl_output_destroy(output);
    if (activation != nullptr) xdg_activation_v1_destroy(activation);
    if (inhibits != nullptr) zwp_idle_inhibit_manager_v1_destroy(inhibits);
    if (decorations != nullptr) zxdg_decoration_manager_v1_destroy(decorations);
    if (wm_base != nullptr) xdg_wm_base_destroy(wm_base);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
    if (key_state != nullptr) xkb_state_unref(key_state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (xkb != nullptr) xkb_context_unref(xkb);
  }
};

std::unique_ptr<WaylandWindow> WaylandWindow::Open(const std::string& display_name,
                                                   bool fullscreen, bool only_decorated) {
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = wl_display_connect(display_name.empty() ? nullptr : display_name.c_str());
  if (s.display == nullptr) return nullptr;
  std::unique_ptr<WaylandWindow> window(new WaylandWindow(display_name, std::move(state)));
  s.registry = wl_display_get_registry(s.display);
  wl_registry_add_listener(s.registry, &State::kRegistryListener, &s);
  // The globals, then what the outputs and the seat say of themselves.
  if (wl_display_roundtrip(s.display) < 0 || wl_display_roundtrip(s.display) < 0) {
    throw PlatformError("cannot open a window (the compositor " + display_name +
                        " closed the connection)");
  }
  if (s.compositor == nullptr || s.shm == nullptr || s.wm_base == nullptr) {
    throw PlatformError("cannot open a window (the compositor " + display_name +
                        " offers no xdg-shell with shared memory)");
  }
  if (only_decorated && s.decorations == nullptr) return nullptr;
  s.surface = wl_compositor_create_surface(s.compositor);
  wl_surface_add_listener(s.surface, &State::kSurfaceListener, &s);
  s.shell_surface = xdg_wm_base_get_xdg_surface(s.wm_base, s.surface);
  xdg_surface_add_listener(s.shell_surface, &State::kShellSurfaceListener, &s);
  s.toplevel = xdg_surface_get_toplevel(s.shell_surface);
  xdg_toplevel_add_listener(s.toplevel, &State::kToplevelListener, &s);
  xdg_toplevel_set_title(s.toplevel, kTitle);
  xdg_toplevel_set_app_id(s.toplevel, kAppId);
  xdg_toplevel_set_min_size(s.toplevel, 1, 1);
  if (s.decorations != nullptr) {
    s.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(s.decorations, s.toplevel);
    zxdg_toplevel_decoration_v1_set_mode(s.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  if (fullscreen) xdg_toplevel_set_fullscreen(s.toplevel, nullptr);
  // The first commit, without a buffer, asks for the first configure; the
  // window is shown with the buffer that answers it.
  wl_surface_commit(s.surface);
  while (!s.configured) {
    if (wl_display_dispatch(s.display) < 0) {
      throw PlatformError("cannot open a window (the compositor " + display_name +
                          " closed the connection)");
    }
  }
  return window;
}

WaylandWindow::WaylandWindow(std::string display_name, std::unique_ptr<State> state)
    : display_name_(std::move(display_name)), state_(std::move(state)) {}

WaylandWindow::~WaylandWindow() {
  if (state_) state_->Destroy();
}

wl_display* WaylandWindow::display() const { return state_ ? state_->display : nullptr; }

void WaylandWindow::Show(const Framebuffer& frame, Rect changed) {
  if (!state_) return;
  State& s = *state_;
  const std::vector<Rect> parts = ChangedAreas(s.shown, frame, changed);
  s.shown.CopyFrom(frame, changed);
  for (const Rect& part : parts) s.AddChange(s.scaler.WindowAreaOf(part));
  s.Commit();
  wl_display_flush(s.display);
}

bool WaylandWindow::Pump(std::vector<KeyPress>& keys) {
  if (!state_) return false;
  State& s = *state_;
  s.keys = &keys;
  wl_display* d = s.display;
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
  s.keys = nullptr;
  if (const int error = wl_display_get_error(d); error != 0 && error != EPIPE) {
    throw PlatformError("the compositor " + display_name_ + " ended the connection (" +
                        std::strerror(error) + ")");
  }
  return s.close_requested;
}

bool WaylandWindow::WantsScreenKeptOn() const {
  return state_ && state_->fullscreen && state_->inhibits == nullptr;
}

void WaylandWindow::RequestAttention() {
  if (!state_) return;
  State& s = *state_;
  if (s.activation == nullptr || s.token != nullptr) return;
  s.token = xdg_activation_v1_get_activation_token(s.activation);
  xdg_activation_token_v1_add_listener(s.token, &State::kTokenListener, &s);
  xdg_activation_token_v1_set_surface(s.token, s.surface);
  xdg_activation_token_v1_commit(s.token);
  wl_display_flush(s.display);
}

void WaylandWindow::Abandon() { static_cast<void>(state_.release()); }

}  // namespace velm
