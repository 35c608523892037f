// The text track: its measured box, its frame and its glyphs.
#include "tracks/TextTrack.h"

#include "platform/crt/Convert.h"

namespace orv {

void CTextTrack::Reset() {
    ResetPlacement();
    Text.clear();
}

void CTextTrack::Draw(img::Graphics& graphics) {
    if (!Font || Text.empty()) {
        // Nothing to measure: no box to press in or to hover over.
        W = 0;
        H = 0;
        return;
    }
    const img::PointF at{static_cast<float>(X), static_cast<float>(Y)};
    // A text the platform cannot lay out measures as nothing.
    img::RectF measured;
    graphics.MeasureString(Text, *Font, at, &measured);
    W = TruncToInt32(measured.Width);
    H = TruncToInt32(measured.Height);
    DrawFrame(graphics);
    // The gradient spans the frame around the text.
    if (m_brush->Style == 1)
        m_brush->SetGradientRect(ClampToInt32(std::int64_t{X} - 1), ClampToInt32(std::int64_t{Y} - 1),
                                 ClampToInt32(std::int64_t{W} + 2), ClampToInt32(std::int64_t{H} + 2));
    if (const img::Brush* brush = m_brush->CurrentBrush()) graphics.DrawString(Text, *Font, *brush, at);
}

std::int32_t CTextTrack::HoverCursor(std::int32_t x, std::int32_t y) {
    if (Text.empty()) return 0;
    return HitCursor(x, y);
}

void CTextTrack::Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t, std::int32_t) {
    const IntPoint at = map(IntPoint{X, Y});
    X = at.X;
    Y = at.Y;
}

}  // namespace orv
