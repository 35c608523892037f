// libOrvantaProcess: the process-wide objects of the Linux platform layer.
#include <map>
#include <mutex>
#include <string>

#include "platform/crt/ProcessObjects.h"

extern "C" void* OrvantaProcessObject(const char* name, void* (*make)()) {
    // Never destroyed: the copies that made them may be unloaded before exit.
    static std::mutex* const mutex = new std::mutex;
    static auto* const objects = new std::map<std::string, void*>;
    std::lock_guard<std::mutex> lock(*mutex);
    void*& object = (*objects)[name];
    if (!object) object = make();
    return object;
}
