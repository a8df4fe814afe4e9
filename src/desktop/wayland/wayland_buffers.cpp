#include "wayland_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

namespace desktop {

namespace {

// A buffer is reused once the compositor has released it. Two are enough
// where the compositor copies each commit or holds only the newest; a third
// spares a wait where it holds the last two. Beyond that, we wait.
constexpr size_t MAX_BUFFERS = 3;
// Rectangles that a buffer or the damage collects beyond this many count as
// the whole window: a frame changes a few hundred, and buffers are released
// within a frame or two.
constexpr size_t MAX_RECTS = 4096;
constexpr int BYTES_PER_PIXEL = 4;
constexpr uint32_t SHM_VERSION = 1;

void add_rects(std::vector<Rect>& to, bool& all, const std::vector<Rect>& rects) {
    if (all) return;
    if (to.size() + rects.size() > MAX_RECTS) {
        all = true;
        to.clear();
        return;
    }
    to.insert(to.end(), rects.begin(), rects.end());
}

}  // namespace

// The shared-memory globals, bound on a queue of our own so that SDL's
// dispatching of the window's events never runs our listeners, nor ours
// SDL's.
struct WaylandBuffers::Globals {
    wl_event_queue* queue = nullptr;
    wl_display* display_on_queue = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;

    ~Globals() {
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (display_on_queue) wl_proxy_wrapper_destroy(display_on_queue);
        if (queue) wl_event_queue_destroy(queue);
    }
};

struct WaylandBuffers::Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    // Attached and not yet released: the compositor may still read it.
    bool busy = false;
    // Where it differs from the picture: all of it when new.
    std::vector<Rect> stale;
    bool all_stale = true;

    ~Buffer() {
        // Destroyed while the compositor still has it, it keeps the pixels
        // it has: the storage is not reused.
        if (buffer) wl_buffer_destroy(buffer);
        if (pixels) munmap(pixels, bytes);
    }
};

namespace {

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* shm = static_cast<wl_shm**>(data);
    if (*shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
        *shm =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, SHM_VERSION));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener REGISTRY_LISTENER{on_global, on_global_remove};

void on_release(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }

constexpr wl_buffer_listener BUFFER_LISTENER{on_release};

}  // namespace

WaylandBuffers::WaylandBuffers() = default;

WaylandBuffers::~WaylandBuffers() {
    drop_buffers();
    globals_.reset();
}

bool WaylandBuffers::open(wl_display* display, wl_surface* surface, std::string& error) {
    display_ = display;
    surface_ = surface;
    globals_ = std::make_unique<Globals>();
    globals_->queue = wl_display_create_queue(display);
    globals_->display_on_queue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (globals_->queue == nullptr || globals_->display_on_queue == nullptr) {
        error = "out of memory";
        return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals_->display_on_queue), globals_->queue);
    globals_->registry = wl_display_get_registry(globals_->display_on_queue);
    wl_registry_add_listener(globals_->registry, &REGISTRY_LISTENER, &globals_->shm);
    if (wl_display_roundtrip_queue(display, globals_->queue) < 0) {
        error = std::string("the compositor's connection failed: ") + std::strerror(errno);
        return false;
    }
    if (globals_->shm == nullptr) {
        error = "the compositor offers no shared-memory buffers (wl_shm)";
        return false;
    }
    return true;
}

int WaylandBuffers::connection_fd() const { return wl_display_get_fd(display_); }

bool WaylandBuffers::connection_lost() const { return wl_display_get_error(display_) != 0; }

void WaylandBuffers::drop_buffers() { buffers_.clear(); }

WaylandBuffers::Buffer* WaylandBuffers::free_buffer(int width, int height, std::string& error) {
    for (;;) {
        if (wl_display_dispatch_queue_pending(display_, globals_->queue) < 0) {
            error = std::string("the compositor's connection failed: ") + std::strerror(errno);
            return nullptr;
        }
        for (const auto& b : buffers_)
            if (!b->busy) return b.get();
        if (buffers_.size() < MAX_BUFFERS) break;
        // Every buffer is the compositor's: a release is on its way.
        if (wl_display_dispatch_queue(display_, globals_->queue) < 0) {
            error = std::string("the compositor's connection failed: ") + std::strerror(errno);
            return nullptr;
        }
    }
    auto b = std::make_unique<Buffer>();
    const int stride = width * BYTES_PER_PIXEL;
    b->bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("starfield-window", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("no memory to share with the compositor: ") + std::strerror(errno);
        return nullptr;
    }
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        error = std::string("no memory to share with the compositor: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    void* mapped = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        error = std::string("no memory to share with the compositor: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    b->pixels = static_cast<uint32_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(globals_->shm, fd, static_cast<int32_t>(b->bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->buffer, &BUFFER_LISTENER, &b->busy);
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

bool WaylandBuffers::show(const uint32_t* pixels, int width, int height, int pitch,
                          const std::vector<Rect>& changed, std::string& error) {
    if (width != width_ || height != height_) {
        drop_buffers();
        width_ = width;
        height_ = height;
        damage_all_ = true;
        damage_.clear();
    }
    for (const auto& b : buffers_) add_rects(b->stale, b->all_stale, changed);
    add_rects(damage_, damage_all_, changed);
    Buffer* b = free_buffer(width, height, error);
    if (b == nullptr) return false;

    const auto copy = [&](const Rect& r) {
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memcpy(b->pixels + static_cast<ptrdiff_t>(y) * width + r.x,
                        pixels + static_cast<ptrdiff_t>(y) * pitch + r.x,
                        static_cast<size_t>(r.width) * sizeof(uint32_t));
    };
    if (b->all_stale)
        copy({0, 0, width, height});
    else
        for (const Rect& r : b->stale) copy(r);
    b->stale.clear();
    b->all_stale = false;

    wl_surface_attach(surface_, b->buffer, 0, 0);
    const bool in_buffer_pixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
                                  WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    if (damage_all_ || !in_buffer_pixels) {
        // Older surfaces take damage in the surface's own units, whose scale
        // SDL keeps: all of it, then.
        if (in_buffer_pixels)
            wl_surface_damage_buffer(surface_, 0, 0, width, height);
        else
            wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const Rect& r : damage_)
            wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
    }
    wl_surface_commit(surface_);
    b->busy = true;
    damage_.clear();
    damage_all_ = false;
    // What is left unsent goes with SDL's next flush.
    wl_display_flush(display_);
    return true;
}

}  // namespace desktop
