/*
 * Replaces the picture picker and the image codec, so that tests need neither a device nor a real
 * image library. A test sets the next pick, runs the code, and reads back how often and from which
 * source a picture was asked for. EncodePng and Decode share one byte layout, so a picture
 * survives the round trip unchanged. Filled and PixelAt share one colour order, with a pixel's
 * first byte in the highest bits.
 */
#pragma once

// A picture service for tests: the picker hands over the picture the test set, and the "PNG" codec is the
// PNG signature followed by the size and the raw pixels.

#include <cstring>
#include <optional>
#include <string>

#include "mirvo/platform/PictureService.h"

namespace mirvo::testing {

class FakePictures : public PictureService {
  public:
    // The array also holds the literal's closing zero, so its users pass the length 8 explicitly.
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

    PickedPicture next;  // what the next pick ends with
    int picks = 0;
    PictureSource lastSource = PictureSource::Album;

    void PickImage(PictureSource source, std::function<void(PickedPicture)> done) override {
        ++picks;
        lastSource = source;
        // Runs before PickImage returns, so the caller's state must be ready before it asks. The
        // same picture answers later picks until the test sets another.
        done(next);
    }
    std::optional<std::string> EncodePng(const PixelImage& image) override {
        if (image.empty()) return std::nullopt;
        std::string out(kSignature, 8);
        // The sizes are written in the machine's own byte order, which is enough because Decode
        // reads them in the same way. With 4-byte ints a 2 by 2 picture takes 8 + 8 + 16 = 32
        // bytes.
        out.append(reinterpret_cast<const char*>(&image.width), sizeof image.width);
        out.append(reinterpret_cast<const char*>(&image.height), sizeof image.height);
        out.append(reinterpret_cast<const char*>(image.rgba.data()), image.Size());
        return out;
    }
    std::optional<PixelImage> Decode(const std::string& bytes) override {
        constexpr std::size_t head = 8 + 2 * sizeof(int);
        // The length is checked first, so the size fields read below lie inside the data.
        if (bytes.size() < head || bytes.compare(0, 8, std::string(kSignature, 8)) != 0) return std::nullopt;
        PixelImage image;
        std::memcpy(&image.width, bytes.data() + 8, sizeof image.width);
        std::memcpy(&image.height, bytes.data() + 8 + sizeof(int), sizeof image.height);
        // The length must match exactly, so both cut-off data and extra bytes at the end are
        // refused.
        if (image.width <= 0 || image.height <= 0 || bytes.size() != head + image.Size()) return std::nullopt;
        image.rgba.assign(bytes.begin() + head, bytes.end());
        return image;
    }

    // A picture of one colour, with an optional centred square of another.
    static PixelImage Filled(int w, int h, std::uint32_t rgba, int square = 0, std::uint32_t inner = 0) {
        PixelImage im;
        im.width = w;
        im.height = h;
        im.rgba.resize(im.Size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The right and lower bounds are exclusive: a square of 4 in a width of 10 covers
                // x from 3 to 6.
                const bool in = square > 0 && x >= (w - square) / 2 && x < (w + square) / 2 &&
                                y >= (h - square) / 2 && y < (h + square) / 2;
                const std::uint32_t c = in ? inner : rgba;
                // Rows lie one after another, four bytes a pixel. The cast comes before the
                // multiplication so that the index is not computed in int.
                std::uint8_t* p = &im.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = static_cast<std::uint8_t>(c >> 24);
                p[1] = static_cast<std::uint8_t>(c >> 16);
                p[2] = static_cast<std::uint8_t>(c >> 8);
                p[3] = static_cast<std::uint8_t>(c);
            }
        return im;
    }
    static std::uint32_t PixelAt(const PixelImage& im, int x, int y) {
        const std::uint8_t* p = &im.rgba[(static_cast<std::size_t>(y) * im.width + x) * 4];
        // Widened before the shift, because a byte is promoted to signed int and a shift by 24
        // could reach its sign bit. The position must lie inside the picture; it is not checked.
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }
};

}  // namespace mirvo::testing
