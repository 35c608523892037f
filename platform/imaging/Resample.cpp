#include "platform/imaging/Resample.h"
#include "platform/imaging/Graphics.h"
namespace orv::img {
void ResampleInto(const Bitmap& image, Bitmap& target) {
    Graphics g(&target);
    g.Clear(0);
    g.DrawImage(image, Rect{0, 0, target.Width(), target.Height()});
}
}
