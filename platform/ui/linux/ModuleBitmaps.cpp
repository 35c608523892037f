// The module's bitmaps on Linux: the text drawings of resources/bitmaps,
// compiled into the library by the build (a shared library has no resources,
// and reading them from a folder at run time would tie the control to where
// the sources lie).
#include <string>

#include "platform/ui/Pictures.h"

namespace orv::ui {

// The drawings by resource id (generated from resources/bitmaps by CMake).
struct ModulePicture {
    int Id;
    const char* Text;
};
extern const ModulePicture ModulePictures[];
extern const int ModulePictureCount;

std::unique_ptr<img::Bitmap> LoadModuleBitmap(int id) {
    for (int i = 0; i < ModulePictureCount; ++i) {
        if (ModulePictures[i].Id != id) continue;
        PictureImage picture;
        if (!ParsePicture(ModulePictures[i].Text, picture)) return nullptr;
        return PictureBitmap(picture);
    }
    return nullptr;
}

}  // namespace orv::ui
