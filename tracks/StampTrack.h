#pragma once
// The image stamp track (tool 16): a picture laid over the image until Accept
// draws it in. The track keeps its own ARGB32 copy of the picture, the stamp,
// whose alpha is owned by the styling; the box (X, Y, W, H) is 3 pixels wider
// and higher than the stamp at zoom 1, the stamp sits 2 pixels inside it and
// the striped frame runs just outside the stamp.
#include <memory>
#include <string>

#include "platform/imaging/Bitmap.h"
#include "tracks/PlacedTrack.h"
#include "tracks/StampStyle.h"

namespace orv {

class CImageTrack final : public CPlacedTrack {
public:
    // The box is this much larger than the stamp, the stamp this far inside it.
    static constexpr std::int32_t BoxMargin = 3;
    static constexpr std::int32_t StampInset = 2;

    // Empties the box and releases the stamp; the style stays.
    void Reset() override;
    // Unzoomed: the stamp at its natural size at (X + 2, Y + 2), then the
    // frame. Nothing without a stamp.
    void Draw(img::Graphics& graphics) override;
    // At a zoom other than 1: the stamp stretched into (X + 2, Y + 2, W, H),
    // then the frame. Nothing without a stamp.
    void DrawScaled(img::Graphics& graphics);

    // Recomputes the stamp's alpha from Style; nothing without a stamp.
    void ApplyImageStyle();
    // Replaces the stamp by a styled ARGB32 copy of the picture and sizes the
    // box to it (X and Y stay). False, and nothing changes, for no picture or
    // when the copy cannot be made.
    bool SetStampImage(img::Bitmap* picture);
    // The same, taking the picture itself when it is ARGB32 already (a
    // decoded clipboard image need not be copied again).
    bool SetStampImage(std::unique_ptr<img::Bitmap> picture);
    // The picture of an image file. False, and the stamp stays as it was, when
    // the file is not readable or does not decode as an image.
    bool LoadStampImage(const std::string& fileName);

    // The styled stamp; null when the track holds none.
    const img::Bitmap* Stamp() const { return m_stamp.get(); }

    StampStyle Style;

private:
    void Adopt(std::unique_ptr<img::Bitmap> stamp);

    std::unique_ptr<img::Bitmap> m_stamp;
};

}  // namespace orv
