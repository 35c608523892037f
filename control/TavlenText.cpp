// The text tool: DrawString places a text one pixel inside the image's
// top-left corner, the user drags it, and Accept draws it into the image in
// the font the settings name, filled with the brush.
#include <memory>
#include <string>

#include "control/Tavlen.h"
#include "platform/crt/Convert.h"
#include "tracks/TextTrack.h"

namespace orv {

namespace {

constexpr std::int32_t TextTool = 14;

}  // namespace

HRESULT ORV_STDCALL CTavlen::DrawString(BSTR strValue) {
    return Guarded([&] {
        if (m_engine.Count < 1) return;
        // The copy comes first: when it cannot be made nothing has changed.
        std::string text = Utf8FromBstr(strValue);
        auto* track = dynamic_cast<CTextTrack*>(Track(TextTool));
        // The other tracks keep their shapes.
        SetPaintStatus(TextTool);
        if (track) {
            track->Text = std::move(text);
            const IntPoint corner = ImageToWindow(m_engine.Zoom, 0, 0);
            // The size is measured at the next drawing.
            track->X = corner.X + 1;
            track->Y = corner.Y + 1;
        }
        UpdateView();
    });
}

void CTavlen::CommitText(CTrack& track) {
    auto* text = dynamic_cast<CTextTrack*>(&track);
    if (!text) return;
    const IntPoint at = ToImage(text->X, text->Y);
    // The font lives for this commit only. A family that cannot be made
    // leaves the text out; the history step is made all the same.
    const std::unique_ptr<img::Font> font = m_fonts.MakeFont();
    {
        const LentFont lent(*text, font.get());
        if (font && m_brush.Style == 1) {
            // The gradient spans the text's box as the window shows it, moved
            // to the image position of its corner and one pixel wider around.
            // Measuring needs no pixels, so it works before the window has a
            // buffer too.
            img::Graphics window(m_backBuffer.get());
            img::RectF box;
            window.MeasureString(text->Text, *font, img::PointF{static_cast<float>(text->X), static_cast<float>(text->Y)},
                                 &box);
            const IntPoint corner = ToImage(TruncToInt32(box.X), TruncToInt32(box.Y));
            m_brush.SetGradientRect(ClampToInt32(std::int64_t{corner.X} - 1), ClampToInt32(std::int64_t{corner.Y} - 1),
                                    ClampToInt32(std::int64_t{TruncToInt32(box.Width)} + 2),
                                    ClampToInt32(std::int64_t{TruncToInt32(box.Height)} + 2));
        }
        // A failed history step leaves the text out but still empties the track.
        Guarded([&] { m_engine.ImageDrawString(at.X, at.Y, text->Text, text->Font, m_brush.CurrentBrush()); });
    }
    text->Reset();
}

}  // namespace orv
