// The review window's picture, drawn with QPainter on any paint device: the window's image, a PNG, an
// SVG. zor-cli plot draws through the same function, so a span drawn at one size is the same picture
// wherever it is drawn.
#ifndef ZOR_MONITOR_REVIEW_REVIEWPAINTER_H
#define ZOR_MONITOR_REVIEW_REVIEWPAINTER_H

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

#include "ReviewSeries.h"
#include "TraceShape.h"
#include "TwoCores.h"
#include "ViewSpan.h"

class QPainter;

namespace zor::review {

struct Cursor {
    bool set = false;
    double time = 0.0;  // seconds, on the first record's times
};

struct ReviewPicture {
    SummarisedSeries* main = nullptr;     // the record looked at; never null when drawn
    SummarisedSeries* overlay = nullptr;  // a second record laid over it (dashed), or null
    QString overlayName;                  // named in the legend
    ViewSpan span;
    bool visible[kChannelCount] = {};     // outputs drawn (and named in the legend)
    Cursor a;
    Cursor b;
    TwoCores* cores = nullptr;  // shapes the traces on a second core as well; null: on the drawing thread alone
    const ShapedTraces* shaped = nullptr;  // main's traces shaped ahead (by its load), used where they fit
};

// The plot's rectangle in a picture of size: the span's times run from its left to its right edge, the
// values from its bottom to its top edge.
QRect PlotAreaOf(QSize size);

// Draws the whole picture over [0, size): background, grid, axes with h:mm:ss times and µA values,
// the traces of the visible outputs, the overlay dashed, the cursors and the legend.
void PaintReview(QPainter& painter, QSize size, const ReviewPicture& picture);

// The picture as an RGB32 image at device pixel ratio 1.
QImage ReviewImage(QSize size, const ReviewPicture& picture);
// The same into image, which is made anew only when its size differs: a window's frames reuse one image
// instead of mapping and clearing fresh memory for each.
void DrawReviewImage(QImage& image, QSize size, const ReviewPicture& picture);

// Writes the picture as a PNG or an SVG file (by the name's ending, .svg or anything else for PNG).
// False with the reason in *problem.
bool WriteReviewPicture(const QString& path, QSize size, const ReviewPicture& picture, QString* problem);

// "1:02:03", "-0:00:05", with tenths (and so on) when a step of the axis needs them.
QString TimeText(double seconds, int decimals = 0);

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_REVIEWPAINTER_H
