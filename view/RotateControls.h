#pragma once
// The rotate controls of tool 20, along the bottom edge of the view: the
// angle label, the slider from -45 to 45 degrees with its thumb picture, and
// the APPLY and CANCEL buttons, each a rounded panel. The slider turns the
// preview; APPLY turns the image for good (CImageEngine::ApplyRotation).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ImageEngine.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Drawing.h"
#include "view/ToolDispatch.h"

namespace orv::view {

class CRotateControls final : public RotateControls {
public:
    static constexpr std::uint32_t Fill = 0x78000000u;
    // The buttons while the pointer is over them.
    static constexpr std::uint32_t HoverFill = 0x78641464u;
    static constexpr std::uint32_t LightGrey = 0xFFD3D3D3u;
    static constexpr std::int32_t Minimum = -45, Maximum = 45;
    enum Part { Label = 0, Slider = 1, ApplyButton = 2, CancelButton = 3 };

    struct Control {
        img::Rect Rect{};
        std::uint32_t Colour = Fill;
        std::string Text;
        float FontSize = 11.0f;
    };

    // The captions "APPLY", "CANCEL" and the label "0", all in the panels'
    // own colour; the rectangles stay empty until the first layout.
    explicit CRotateControls(CImageEngine& engine);
    ~CRotateControls() override;

    // RotateControls
    void Enter() override;
    float Angle() const override { return static_cast<float>(m_value); }
    Hit ButtonDown(std::int32_t x, std::int32_t y) override;
    void Apply() override;
    bool Hover(std::int32_t x, std::int32_t y) override;
    bool SliderDrag(std::int32_t x, std::int32_t y) override;
    void ButtonUp() override { m_dragging = false; }
    void Layout(int part, const img::Rect& rect) override;
    void Draw(img::Graphics& g) override;
    void SetThumb(std::unique_ptr<img::Bitmap> thumb) override { m_thumb = std::move(thumb); }

    std::int32_t Value() const { return m_value; }
    bool SliderDragging() const { return m_dragging; }
    const Control& At(Part part) const { return *Controls()[part]; }
    const img::Bitmap* Thumb() const { return m_thumb.get(); }
    // Where the thumb is drawn for the slider's value (empty without a thumb).
    img::Rect ThumbRect() const;

    // The label of an angle: its whole part in decimal, with a "-" before it
    // when the angle is negative.
    static std::string AngleLabel(float angle);

private:
    std::array<Control*, 4> Controls() { return {&m_label, &m_slider, &m_apply, &m_cancel}; }
    std::array<const Control*, 4> Controls() const { return {&m_label, &m_slider, &m_apply, &m_cancel}; }
    // The track of the thumb's centre: its left and right ends.
    void SliderEnds(std::int32_t& left, std::int32_t& right) const;
    const img::Font* FontOf(const Control& c);

    CImageEngine& m_engine;
    Control m_label, m_slider, m_apply, m_cancel;
    std::int32_t m_value = 0;
    bool m_dragging = false;
    std::unique_ptr<img::Bitmap> m_thumb;
    std::unique_ptr<img::Font> m_labelFont, m_buttonFont;
    bool m_fontsTried = false;
};

}  // namespace orv::view
