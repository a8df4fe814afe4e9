#include "wayland_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>

namespace desktop {

namespace {

// A buffer is reused once the compositor has released it. Two are enough
// where the compositor copies each commit or holds only the newest; a third
// spares a wait where it holds the last two. Beyond that, we wait.
constexpr size_t MAX_BUFFERS = 3;
constexpr int BYTES_PER_PIXEL = 4;
constexpr uint32_t SHM_VERSION = 1;
// A compositor that draws the window answers a frame callback at its next
// repaint, a frame or two later even when busy; one that leaves it this
// long is not drawing the window.
constexpr double NOT_DRAWN_AFTER_S = 0.5;

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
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
    // SDL's surface, its frame callbacks on our queue.
    wl_surface* surface_on_queue = nullptr;

    ~Globals() {
        if (surface_on_queue) wl_proxy_wrapper_destroy(surface_on_queue);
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

void on_frame_done(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    *static_cast<wl_callback**>(data) = nullptr;
}

constexpr wl_callback_listener FRAME_LISTENER{on_frame_done};

}  // namespace

WaylandBuffers::WaylandBuffers() = default;

WaylandBuffers::~WaylandBuffers() {
    if (frame_) wl_callback_destroy(frame_);
    drop_buffers();
    globals_.reset();
}

bool WaylandBuffers::open(wl_display* display, wl_surface* surface, std::string& error) {
    display_ = display;
    surface_ = surface;
    globals_ = std::make_unique<Globals>();
    globals_->queue = wl_display_create_queue(display);
    globals_->display_on_queue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    globals_->surface_on_queue = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
    if (globals_->queue == nullptr || globals_->display_on_queue == nullptr ||
        globals_->surface_on_queue == nullptr) {
        error = "out of memory";
        return false;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals_->display_on_queue), globals_->queue);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals_->surface_on_queue), globals_->queue);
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

bool WaylandBuffers::compositor_draws() {
    // A failed connection is told by connection_lost(), to whoever shows.
    wl_display_dispatch_queue_pending(display_, globals_->queue);
    return frame_ == nullptr || now_s() - frame_asked_s_ < NOT_DRAWN_AFTER_S;
}

void WaylandBuffers::drop_buffers() {
    buffers_.clear();
    copies_.reset(width_, height_);
}

// The memory is a memfd (Linux 3.17, glibc 2.27), which the compositor maps.
bool WaylandBuffers::free_buffer(int width, int height, size_t& index, std::string& error) {
    for (;;) {
        if (wl_display_dispatch_queue_pending(display_, globals_->queue) < 0) {
            error = std::string("the compositor's connection failed: ") + std::strerror(errno);
            return false;
        }
        for (index = 0; index < buffers_.size(); ++index)
            if (!buffers_[index]->busy) return true;
        if (buffers_.size() < MAX_BUFFERS) break;
        // Every buffer is the compositor's: a release is on its way.
        if (wl_display_dispatch_queue(display_, globals_->queue) < 0) {
            error = std::string("the compositor's connection failed: ") + std::strerror(errno);
            return false;
        }
    }
    auto b = std::make_unique<Buffer>();
    const int stride = width * BYTES_PER_PIXEL;
    b->bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("starfield-window", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("no memory to share with the compositor: ") + std::strerror(errno);
        return false;
    }
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        error = std::string("no memory to share with the compositor: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    void* mapped = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        error = std::string("no memory to share with the compositor: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    b->pixels = static_cast<uint32_t*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(globals_->shm, fd, static_cast<int32_t>(b->bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->buffer, &BUFFER_LISTENER, &b->busy);
    index = copies_.add_buffer(b->pixels);
    buffers_.push_back(std::move(b));
    return true;
}

bool WaylandBuffers::canvas(Size size, front_end::Canvas& canvas, bool& kept) {
    if (!failure_.empty()) return false;
    if (size != picture_size_) {
        picture_size_ = size;
        picture_.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0);
        kept = false;
    }
    canvas = {picture_.data(), size.width};
    return true;
}

void WaylandBuffers::show(scaling::Rects, scaling::Rects merged) {
    std::string error;
    if (!show(picture_.data(), picture_size_.width, picture_size_.height, picture_size_.width,
              merged, error))
        failure_ = connection_lost() ? "the connection to the Wayland compositor was lost"
                                     : "the window cannot be shown: " + error;
}

const char* WaylandBuffers::failure() const {
    return failure_.empty() ? nullptr : failure_.c_str();
}

bool WaylandBuffers::show(const uint32_t* pixels, int width, int height, int pitch,
                          scaling::Rects changed, std::string& error) {
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        drop_buffers();
    }
    copies_.picture_changed(changed);
    size_t index = 0;
    if (!free_buffer(width, height, index, error)) return false;
    copies_.bring_up_to_date(index, pixels, pitch);

    Buffer& b = *buffers_[index];
    wl_surface_attach(surface_, b.buffer, 0, 0);
    const bool in_buffer_pixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
                                  WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    if (copies_.damage_all() || !in_buffer_pixels) {
        // Older surfaces take damage in the surface's own units, whose scale
        // SDL keeps: all of it, then.
        if (in_buffer_pixels)
            wl_surface_damage_buffer(surface_, 0, 0, width, height);
        else
            wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const Rect& r : copies_.damage())
            wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
    }
    if (frame_ == nullptr) {
        frame_ = wl_surface_frame(globals_->surface_on_queue);
        wl_callback_add_listener(frame_, &FRAME_LISTENER, &frame_);
        frame_asked_s_ = now_s();
    }
    wl_surface_commit(surface_);
    b.busy = true;
    copies_.damage_sent();
    // What is left unsent goes with SDL's next flush.
    wl_display_flush(display_);
    return true;
}

}  // namespace desktop
