// Scenes and image comparisons shared by the graph's rendering tests.
#ifndef ZOR_TESTS_GRAPHTESTSUPPORT_H
#define ZOR_TESTS_GRAPHTESTSUPPORT_H

#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "GraphScene.h"

namespace zor::test {

// The form's channel colours (0x00BBGGRR).
inline constexpr std::array<std::uint32_t, kChannelCount> kChannelColours = {
    0xFF0000, 0x0000FF, 0x00FF00, 0xFF0080, 0x0080FF, 0x00FFFF, 0xFF80FF, 0x39398D};

// A scene that owns its values. The default 580 x 440 area has the plot 50..570 x 20..420 (W = 520),
// current mode between 0 and 1.
struct OwnedScene {
    GraphScene scene;
    std::array<std::vector<double>, kChannelCount> values;

    OwnedScene(int width = 580, int height = 440) {
        scene.width = width;
        scene.height = height;
        for (int ch = 0; ch < kChannelCount; ++ch) scene.colour[ch] = kChannelColours[ch];
    }

    // Sets one present channel; every present channel must hold the same number of points.
    void SetChannel(int ch, std::vector<double> points) {
        values[ch] = std::move(points);
        scene.values[ch] = values[ch].data();
        scene.present[ch] = true;
        scene.count = static_cast<int>(values[ch].size());
    }
};

struct ImageDifference {
    int pixels = 0;
    int firstX = -1;
    int firstY = -1;
};

inline ImageDifference Compare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return {-1, -1, -1};
    ImageDifference difference;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] == rowB[x]) continue;
            if (difference.pixels == 0) difference = {0, x, y};
            ++difference.pixels;
        }
    }
    return difference;
}

// Pixels of exactly colour inside area.
inline std::vector<QPoint> PixelsOf(const QImage& image, QRgb colour, QRect area) {
    std::vector<QPoint> found;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) found.emplace_back(x, y);
        }
    }
    return found;
}

inline std::vector<QPoint> PixelsOf(const QImage& image, QRgb colour) {
    return PixelsOf(image, colour, image.rect());
}

}  // namespace zor::test

#endif  // ZOR_TESTS_GRAPHTESTSUPPORT_H
