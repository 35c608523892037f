// The picture of the control: background, image, frame or rotated preview,
// tool overlay and navigator, all drawn into the back buffer.
#include "view/ViewRender.h"

#include <cstdlib>

namespace orv::view {

void RenderImage(const CImageEngine& engine, img::Graphics& g) {
    const img::Bitmap* image = engine.CurrentImage();
    if (!image || engine.Current < 0 || engine.Current >= CImageEngine::HistorySize) return;
    if (engine.ViewWidth < 16 || engine.ViewHeight < 16) return;
    const ViewRect r = engine.ImageViewRect();
    const img::Rect dest{r.Left, r.Top, r.Width, r.Height};
    if (!engine.RotatePreview) {
        g.DrawImage(*image, dest);
    } else if (r.Width > 0 && r.Height > 0) {
        const unsigned state = g.Save();
        g.SetClip(dest);
        g.SetTransform(RotatedPreviewTransform(r, engine.RotateAngle));
        g.DrawImage(*image, dest);
        g.Restore(state);
    }
    // The frame only when all of it lies inside the client area.
    const std::int64_t fl = std::int64_t{r.Left} - 2, ft = std::int64_t{r.Top} - 2;
    const std::int64_t fw = std::int64_t{r.Width} + 4, fh = std::int64_t{r.Height} + 4;
    if (fl >= 0 && ft >= 0 && fl + fw <= engine.ViewWidth && ft + fh <= engine.ViewHeight) {
        const img::Pen pen(engine.FrameColor, 2.0f);
        g.DrawRectangle(pen, img::Rect{static_cast<int>(fl), static_cast<int>(ft), static_cast<int>(fw),
                                       static_cast<int>(fh)});
    }
}

namespace {

void DrawToolOverlay(const CImageEngine& engine, img::Bitmap& backBuffer, img::Graphics& g, const ViewState& state,
                     ToolHooks& tools) {
    const std::int32_t code = state.PaintStatus;
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 13: case 17: case 18:
    case 19: case 21:
        tools.DrawTrack(code, g);
        break;
    case 7:
        tools.DrawSprayDots(backBuffer);
        break;
    case 12:
    case 15:
        tools.DrawTrack(code, g);
        tools.DrawCursorPreview(code, g, state.Pointer);
        break;
    case 14: {
        // The font lives only for this drawing.
        const std::unique_ptr<img::Font> font = state.Fonts ? state.Fonts->MakeFont() : nullptr;
        tools.DrawText(g, font.get());
        break;
    }
    case 16:
        tools.DrawStamp(g, std::abs(engine.Zoom - 1.0) < 0.01);
        break;
    case 20:
        tools.DrawRotateControls(g);
        break;
    default:
        break;
    }
}

}  // namespace

void RenderView(const CImageEngine& engine, img::Bitmap& backBuffer, const ViewState& state, ToolHooks& tools) {
    img::Graphics g(&backBuffer);
    g.Clear(state.BackColor1);
    RenderImage(engine, g);
    DrawToolOverlay(engine, backBuffer, g, state, tools);
    if ((engine.OverflowX || engine.OverflowY) && state.PaintStatus != 20) {
        tools.UpdateNavigatorRect(engine);
        tools.DrawNavigator(g, engine.CurrentImage(), engine.Zoom);
    }
}

}  // namespace orv::view
