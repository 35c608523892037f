#pragma once
#include "platform/imaging/Bitmap.h"
namespace orv::img {
void ResampleInto(const Bitmap& image, Bitmap& target);
}
