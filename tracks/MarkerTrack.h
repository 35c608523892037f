#pragma once
// The track point: a red cross the user drags over the image. The control
// reports its grab, moves and release to the host in image coordinates.
#include "tracks/Track.h"

namespace orv {

class CMarkerTrack : public CTrack {
public:
    // The arm of the cross and the distance within which a press grabs it.
    static constexpr std::int32_t Reach = 15;

    void Reset() override;
    void MouseDown(std::int32_t button, std::int32_t x, std::int32_t y) override;
    bool MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(std::int32_t x, std::int32_t y) override;
    void Draw(img::Graphics& graphics) override;
    void PlacePoint(std::int32_t x, std::int32_t y) override;

    // The centre of the cross.
    std::int32_t X = 0, Y = 0;
};

}  // namespace orv
