// The memory of an RGB32 image, for the vertical runs of a trace's pixel columns. Qt rasterises a line
// pixel by pixel through its span functions; a column's run of rows in one opaque colour is the same pixels
// written directly, at a fraction of the cost (a full record's columns hold hundreds of thousands of
// them). A painter may draw into the same memory meanwhile (no transform, clip or antialiasing on the
// traces), so the order of drawing stays as it is.
#ifndef ZOR_MONITOR_PIXELCOLUMNS_H
#define ZOR_MONITOR_PIXELCOLUMNS_H

#include <QImage>
#include <QRect>

#include <algorithm>

namespace zor {

class PixelColumns {
public:
    // Writes within clip, and within the image whatever clip says. Coordinates are the image's less origin
    // (a widget painting into its window's memory at origin).
    explicit PixelColumns(QImage& image) : PixelColumns(image, image.rect()) {}
    PixelColumns(QImage& image, const QRect& clip, const QPoint& origin = {})
        : m_bits(image.bits() + static_cast<qsizetype>(origin.y()) * image.bytesPerLine() + origin.x() * 4),
          m_stride(image.bytesPerLine()),
          m_clip((clip & image.rect()).translated(-origin)) {}

    // Rows top to bottom of column x, as far as they lie in the clip (as Qt clips a line to it).
    void Fill(int x, int top, int bottom, QRgb colour) const {
        if (x < m_clip.left() || x > m_clip.right()) return;
        top = std::max(top, m_clip.top());
        bottom = std::min(bottom, m_clip.bottom());
        if (top > bottom) return;
        uchar* pixel = m_bits + static_cast<qsizetype>(top) * m_stride + static_cast<qsizetype>(x) * 4;
        for (int y = top; y <= bottom; ++y, pixel += m_stride) *reinterpret_cast<QRgb*>(pixel) = colour;
    }

private:
    uchar* m_bits;
    qsizetype m_stride;
    QRect m_clip;
};

}  // namespace zor

#endif  // ZOR_MONITOR_PIXELCOLUMNS_H
