#pragma once
// The text tool's track: a string placed in the window that the user drags
// by pressing inside it. Its box is measured from the text at every drawing,
// and it is filled with the control's brush in the font the control makes
// for that one drawing (or for the commit) and hands over for its duration.
#include <string>

#include "tracks/PlacedTrack.h"
#include "tracks/ToolSettings.h"

namespace orv {

class CTextTrack : public CPlacedTrack {
public:
    explicit CTextTrack(BrushSettings& brush) : m_brush(&brush) {}

    void Reset() override;
    // Measures the text at (X, Y), sets W and H from it, then draws the
    // striped frame and the text. Nothing is drawn without a font or text;
    // the box then shrinks to the point (X, Y).
    void Draw(img::Graphics& graphics) override;
    // 0 while there is no text; else the move cursor over the text.
    std::int32_t HoverCursor(std::int32_t x, std::int32_t y) override;
    // Only the point the text starts at follows the zoom: the box is
    // measured again at the next drawing, in the same font.
    void Remap(FunctionRef<IntPoint(IntPoint)> map, std::int32_t clientWidth, std::int32_t clientHeight) override;

    // The text as UTF-8; empty after construction and every reset.
    std::string Text;
    // The font to draw with; set only during a drawing or a commit.
    const img::Font* Font = nullptr;

private:
    BrushSettings* m_brush;
};

// Lends a font to the text track for one drawing or commit and takes it
// back however that ends.
class LentFont {
public:
    LentFont(CTextTrack& track, const img::Font* font) : m_track(track) { m_track.Font = font; }
    ~LentFont() { m_track.Font = nullptr; }
    LentFont(const LentFont&) = delete;
    LentFont& operator=(const LentFont&) = delete;

private:
    CTextTrack& m_track;
};

}  // namespace orv
