// The rotate controls: layout, drawing, the slider and the two buttons.
#include "view/RotateControls.h"

#include <cmath>

#include "platform/crt/Convert.h"
#include "tracks/Track.h"
#include "view/WidgetText.h"

namespace orv::view {

namespace {

// A rounded panel over the rectangle: filled in the colour, then framed by a
// light-grey line 3 pixels wide; corners of radius 6.
void DrawPanel(img::Graphics& g, const img::Rect& r, std::uint32_t colour) {
    const std::int32_t x = r.X, y = r.Y, w = r.Width, h = r.Height;
    const img::SolidBrush fill(colour);
    g.FillRectangle(fill, img::Rect{x + 6, y, w - 12, 6});
    g.FillRectangle(fill, img::Rect{x, y + 6, w, h - 12});
    g.FillRectangle(fill, img::Rect{x + 6, y + h - 6, w - 12, 6});
    const img::Rect corners[4] = {{x, y, 12, 12}, {x + w - 12, y, 12, 12}, {x + w - 12, y + h - 12, 12, 12},
                                  {x, y + h - 12, 12, 12}};
    const float starts[4] = {180.0f, 270.0f, 0.0f, 90.0f};
    for (int i = 0; i < 4; ++i) g.FillPie(fill, corners[i], starts[i], 90.0f);
    const img::Pen frame(CRotateControls::LightGrey, 3.0f);
    g.DrawLine(frame, x + 6, y, x + w - 5, y);
    g.DrawLine(frame, x + w, y + 6, x + w, y + h - 5);
    g.DrawLine(frame, x + 6, y + h, x + w - 5, y + h);
    g.DrawLine(frame, x, y + 6, x, y + h - 5);
    for (int i = 0; i < 4; ++i) g.DrawArc(frame, corners[i], starts[i], 90.0f);
}

// The caption centred in the rectangle, two pixels right of the middle.
void DrawCaption(img::Graphics& g, const img::Rect& r, const std::string& text, const img::Font& font) {
    img::RectF box{};
    g.MeasureString(text, font, img::PointF{0, 0}, &box);
    const img::PointF at{static_cast<float>(r.X + r.Width / 2) - box.Width * 0.5f + 2.0f,
                         static_cast<float>(r.Y + r.Height / 2) - box.Height * 0.5f};
    g.DrawString(text, font, img::SolidBrush(CRotateControls::LightGrey), at);
}

}  // namespace

CRotateControls::CRotateControls(CImageEngine& engine) : m_engine(engine) {
    m_label.Text = "0";
    m_label.FontSize = 12.0f;
    m_apply.Text = "APPLY";
    m_cancel.Text = "CANCEL";
}

CRotateControls::~CRotateControls() = default;

std::string CRotateControls::AngleLabel(float angle) {
    const double whole = std::fabs(std::trunc(static_cast<double>(angle)));
    const std::string digits = std::to_string(TruncToInt32(whole));
    return angle < 0 ? "-" + digits : digits;
}

void CRotateControls::Enter() {
    m_value = 0;
    m_label.Text = "0";
}

void CRotateControls::Layout(int part, const img::Rect& rect) {
    if (part < 0 || part > 3) return;
    Controls()[static_cast<std::size_t>(part)]->Rect = rect;
}

void CRotateControls::SliderEnds(std::int32_t& left, std::int32_t& right) const {
    const std::int32_t tw = m_thumb ? m_thumb->Width() : 0;
    left = m_slider.Rect.X + tw / 2 + 1;
    right = m_slider.Rect.X + m_slider.Rect.Width - tw / 2;
}

img::Rect CRotateControls::ThumbRect() const {
    if (!m_thumb) return {};
    std::int32_t left = 0, right = 0;
    SliderEnds(left, right);
    const std::int32_t tw = m_thumb->Width();
    const double step = static_cast<double>(right - left) / (Maximum - Minimum);
    const std::int32_t pos = TruncToInt32(step * (m_value - Minimum)) - tw / 2 + left;
    return img::Rect{pos, m_slider.Rect.Y + 2, tw, m_thumb->Height()};
}

CRotateControls::Hit CRotateControls::ButtonDown(std::int32_t x, std::int32_t y) {
    m_dragging = m_thumb && Inside(ThumbRect(), x, y);
    if (Inside(m_apply.Rect, x, y)) return Hit::Apply;
    if (Inside(m_cancel.Rect, x, y)) return Hit::Cancel;
    return Hit::None;
}

void CRotateControls::Apply() { m_engine.ApplyRotation(); }

bool CRotateControls::Hover(std::int32_t x, std::int32_t y) {
    auto follow = [&](Control& button) {
        const std::uint32_t colour = Inside(button.Rect, x, y) ? HoverFill : Fill;
        if (colour == button.Colour) return false;
        button.Colour = colour;
        return true;
    };
    // A change of APPLY settles this move; CANCEL follows on the next.
    return follow(m_apply) || follow(m_cancel);
}

bool CRotateControls::SliderDrag(std::int32_t x, std::int32_t) {
    if (!m_dragging) return false;
    std::int32_t left = 0, right = 0;
    SliderEnds(left, right);
    if (x < left) {
        m_value = Minimum;
    } else if (x > right) {
        m_value = Maximum;
    } else if (right > left) {
        const double perPixel = static_cast<double>(Maximum - Minimum) / (right - left);
        const std::int32_t v = TruncToInt32(perPixel * (x - left) + Minimum);
        if (v >= Minimum && v <= Maximum) m_value = v;
    }
    m_label.Text = AngleLabel(Angle());
    return true;
}

const img::Font* CRotateControls::FontOf(const Control& c) {
    if (!m_fontsTried) {
        m_labelFont = WidgetFont(m_label.FontSize);
        m_buttonFont = WidgetFont(m_apply.FontSize);
        m_fontsTried = true;
    }
    return &c == &m_label ? m_labelFont.get() : m_buttonFont.get();
}

void CRotateControls::Draw(img::Graphics& g) {
    DrawPanel(g, m_slider.Rect, m_slider.Colour);
    if (m_thumb) {
        const img::Rect at = ThumbRect();
        g.DrawImage(*m_thumb, at.X, at.Y);
    }
    for (const Control* c : {&m_apply, &m_cancel, &m_label}) {
        DrawPanel(g, c->Rect, c->Colour);
        if (const img::Font* font = FontOf(*c)) DrawCaption(g, c->Rect, c->Text, *font);
    }
}

}  // namespace orv::view
