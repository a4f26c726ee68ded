// Draws the graph of one GraphScene into an image: frame, plot rectangle, the two axis numbers, one trace
// per present channel and the elapsed-time label, as the form's DrawGraph shows them.
#ifndef ZOR_MONITOR_GRAPHPAINTER_H
#define ZOR_MONITOR_GRAPHPAINTER_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>

#include "GraphBlocks.h"
#include "GraphScene.h"

namespace zor {

// PerColumn is the program's way: the points are reduced to what each pixel column needs and drawn with a
// few lines per column, however many points share it. EverySegment draws one QPainter::drawLine from each
// point to the next; it defines the picture, and PerColumn must equal it pixel for pixel (the tests and
// the graph benchmark compare the two).
enum class TraceMethod { PerColumn, EverySegment };

// Renders the whole graph into image at the scene's pixel ratio: the image is scene.width x scene.height
// times the ratio in device pixels, RGB32, with that device pixel ratio (reallocated when it is not; a
// null image when either size is not positive). Everything drawn before is covered. With blocks, kept for
// the scene's values, whole blocks of points are read from their summaries (and the blocks keep what the
// next drawing of the grown record can use).
void RenderGraph(QImage& image, const GraphScene& scene, TraceMethod method = TraceMethod::PerColumn,
                 SceneBlocks* blocks = nullptr);

// The face of the labels: the original Japanese proportional Gothic face does not exist here, so a CJK
// capable sans face stands in, at 16 pixels.
QFont GraphLabelFont();

// A channel colour as the form keeps it (0x00BBGGRR).
QColor ChannelColour(std::uint32_t colour);

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHPAINTER_H
