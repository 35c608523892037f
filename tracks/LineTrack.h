#pragma once
// The line tool's track: a press sets the start, the drag sets the end; when
// complete, the two ends are handles.
#include <array>

#include "tracks/ToolSettings.h"
#include "tracks/Track.h"

namespace orv {

class CLineTrack : public CTrack {
public:
    explicit CLineTrack(PenSettings& pen) : m_pen(pen) {}

    void Reset() override;
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    void Draw(img::Graphics& graphics) override;
    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override { return HitCursor(x, y); }
    bool SecondPointSet() const override { return X[1] >= 0 && Y[1] >= 0; }
    // The end points that are set.
    void Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) override;

    // 6 over an end point of a drawn line, else 0.
    std::int32_t HitCursor(std::int32_t x, std::int32_t y) const;

    // Start and end; -1 while empty.
    std::array<std::int32_t, 2> X{-1, -1};
    std::array<std::int32_t, 2> Y{-1, -1};

private:
    bool OnPoint(std::size_t i, std::int32_t x, std::int32_t y) const;
    PenSettings& m_pen;
};

}  // namespace orv
