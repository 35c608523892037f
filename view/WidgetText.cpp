/*
 * Makes a bold font of the asked size by trying families in turn: a null from one attempt leads to
 * the next.
 */
#include "view/WidgetText.h"

#include <string>

namespace orv::view {

std::unique_ptr<img::Font> WidgetFont(float emPixels) {
    if (auto font = img::Font::Create("Arial", emPixels, img::FontBold)) return font;
    const std::string standIn = img::SubstituteFontFamily("Arial");
    if (!standIn.empty())
        if (auto font = img::Font::Create(standIn, emPixels, img::FontBold)) return font;
    return img::Font::GenericSansSerif(emPixels, img::FontBold);
}

}  // namespace orv::view
