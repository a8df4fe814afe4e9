// The picture as an image in the kitty graphics protocol.
#include <memory>
#include <string>
#include <vector>

#include "cell_output.h"
#include "front_end/frame_tracker.h"
#include "front_end/png_image.h"
#include "painter.h"

namespace desktop {

namespace {

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64, '=' padded. Hand-written: a dozen lines, where the
// libraries at hand offer none.
std::string base64(const std::vector<uint8_t>& data) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t left = data.size() - i;
        const uint32_t group = uint32_t{data[i]} << 16 |
                               (left > 1 ? uint32_t{data[i + 1]} << 8 : 0) |
                               (left > 2 ? data[i + 2] : 0);
        text += BASE64[group >> 18 & 63];
        text += BASE64[group >> 12 & 63];
        text += left > 1 ? BASE64[group >> 6 & 63] : '=';
        text += left > 2 ? BASE64[group & 63] : '=';
    }
    return text;
}

// The image id this program's frames go under: one, replaced each frame.
constexpr char KITTY_DELETE_ALL[] = "\033_Ga=d,d=A,q=2\033\\";
constexpr size_t KITTY_CHUNK = 4096;

class KittyPainter final : public Painter {
  public:
    void resize(const CellGrid& grid) override {
        rect_ = fit_picture_in_cells(grid);
        shown_.forget();
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (!shown_.changed(window, dac)) return;
        png_.clear();
        if (!front_end::encode_png(window, dac, 1, 1, front_end::PngEffort::fast,
                                   [this](const uint8_t* data, size_t bytes) {
                                       png_.insert(png_.end(), data, data + bytes);
                                       return true;
                                   }))
            return;
        const std::string data = base64(png_);
        if (shown_.nothing_shown()) out += CLEAR_IN_BLACK;
        move_to(out, rect_.row, rect_.column);
        // Transmit and show as image 1, placement 1, over the picture's
        // cells, quietly (q=2), the cursor left where it is (C=1).
        for (size_t at = 0; at < data.size(); at += KITTY_CHUNK) {
            const bool last = at + KITTY_CHUNK >= data.size();
            out += "\033_G";
            if (at == 0) {
                out += "a=T,f=100,i=1,p=1,q=2,C=1,c=" + std::to_string(rect_.columns) +
                       ",r=" + std::to_string(rect_.rows) + ',';
            }
            out += last ? "m=0;" : "m=1;";
            out.append(data, at, KITTY_CHUNK);
            out += "\033\\";
        }
        shown_.commit(window, dac);
    }

    const char* leave_sequence() const override { return KITTY_DELETE_ALL; }

  private:
    CellRect rect_;
    std::vector<uint8_t> png_;
    front_end::FrameTracker shown_;
};

}  // namespace

std::unique_ptr<Painter> make_kitty_painter() { return std::make_unique<KittyPainter>(); }

}  // namespace desktop
