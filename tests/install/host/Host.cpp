// A host as a user of the installed library writes it: the umbrella header
// and one creation call; the events are found through the connection point.
#include <orvanta/orvanta.h>

#include <cstdio>

int main() {
    orv::ITavlen* control = nullptr;
    if (OrvantaCreate(orv::IID_ITavlen, reinterpret_cast<void**>(&control)) != orv::S_OK) return 1;
    control->NewImage(40, 30);
    orv::LONG width = 0, height = 0;
    control->get_ImageWidth(&width);
    control->get_ImageHeight(&height);
    orv::SAFEARRAY* pixels = nullptr;
    control->GetImageArray(&pixels);
    const unsigned long bytes = orv::SafeArrayElementCount(pixels);
    orv::SafeArrayDestroy(pixels);
    orv::IConnectionPointContainer* container = nullptr;
    orv::IConnectionPoint* events = nullptr;
    control->QueryInterface(orv::IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    const bool found = container && container->FindConnectionPoint(orv::DIID__ITavlenEvents, &events) == orv::S_OK;
    if (events) events->Release();
    if (container) container->Release();
    void* none = nullptr;
    const bool unknownProgId = OrvantaCreateByProgId("No.Such.Control", orv::IID_ITavlen, &none) != orv::S_OK && !none;
    std::printf("%d x %d, %lu bytes, events %s, unknown ProgID %s\n", static_cast<int>(width), static_cast<int>(height), bytes,
                found ? "found" : "missing", unknownProgId ? "refused" : "created");
    control->Release();
    return 0;
}
