// Any bytes as the clipboard's CF_DIB block, pasted into a control in a
// headless window: the DIB reader refuses or decodes it, the stamp is styled,
// placed, drawn, dragged and committed, and nothing reads past the block or
// crashes. (DecodeDibFuzz fuzzes the reader alone; this one also runs what a
// decoded picture of any size goes through.)
//
// Input: byte 0 chooses the stamp style (bits 0..2, 7 counts as 0), whether
// white is keyed out (bit 3) and a zoom other than 1 (bit 4); byte 1 is the
// first opacity; the rest is the block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control/Tavlen.h"
#include "platform/com/ComPtr.h"
#include "platform/imaging/Bitmap.h"
#include "platform/ui/Headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    orv::img::Bitmap::SetPixelLimit(1u << 20);
    orv::ui::HeadlessWindowSite site(160, 120);
    auto control = orv::ComPtr<orv::ITavlen>::Adopt(orv::CTavlen::Create());
    auto& impl = *static_cast<orv::CTavlen*>(control.Get());
    impl.SetWindowSite(&site);
    impl.WindowProc(orv::ui::WM_CREATE, 0, 0);
    impl.WindowProc(orv::ui::WM_SIZE, 0, orv::ui::MakeLParam(160, 120));
    control->NewImage(64, 48);
    if (data[0] & 0x10) control->ZoomIn();
    control->put_ImageStyle(data[0] & 7);
    control->put_UseImageMaskColor((data[0] & 8) ? orv::VARIANT_TRUE : orv::VARIANT_FALSE);
    control->put_ImageTransparency1(data[1]);

    site.SiteClipboard().Put(orv::ui::CF_DIB, std::vector<std::uint8_t>(data + 2, data + size));
    control->Paste();
    impl.WindowProc(orv::ui::WM_LBUTTONDOWN, orv::ui::MK_LBUTTON, orv::ui::MakeLParam(60, 40));
    impl.WindowProc(orv::ui::WM_MOUSEMOVE, orv::ui::MK_LBUTTON, orv::ui::MakeLParam(70, 45));
    impl.WindowProc(orv::ui::WM_LBUTTONUP, 0, orv::ui::MakeLParam(70, 45));
    control->Accept();

    impl.WindowProc(orv::ui::WM_DESTROY, 0, 0);
    impl.SetWindowSite(nullptr);
    return 0;
}
