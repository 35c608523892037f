#pragma once
// Rendering of the view into the back buffer: the background, the current
// image in its ImageViewRect with its frame (or the rotated preview of the
// rotate tool), then the overlay of the active tool and the navigator.
#include <cstdint>

#include "engine/ImageEngine.h"
#include "engine/Rotation.h"
#include "platform/imaging/Graphics.h"
#include "tracks/ToolSettings.h"
#include "view/ToolHooks.h"

namespace orv::view {

// Draws the current image of the engine into g, a Graphics of window size:
// nothing when the history is empty or the view is under 16 pixels on a side.
void RenderImage(const CImageEngine& engine, img::Graphics& g);

// The world transform of the rotated preview (engine/Rotation.h), which
// ApplyRotation shares.
using orv::RotatedPreviewTransform;

struct ViewState {
    std::uint32_t BackColor1 = 0xFF00008Bu;
    std::int32_t PaintStatus = 0;
    // Where the pointer is now, in client coordinates (for the brush and
    // eraser previews).
    img::Point Pointer;
    // The text tool's font settings (code 14); null draws the text without a font.
    const FontSettings* Fonts = nullptr;
};

// Renders the whole view into backBuffer (client size).
void RenderView(const CImageEngine& engine, img::Bitmap& backBuffer, const ViewState& state, ToolHooks& tools);

}  // namespace orv::view
