#pragma once
// Objects of which a process has exactly one, however many copies of the
// layers it holds: the Linux window system's windows and clipboard are such,
// and a program of this tree links the layers itself while a control it
// creates by ProgID comes from the loaded shared library. The objects live
// in a small shared library of their own (libOrvantaProcess), as a window
// system's state lives in the system's libraries; each is made by the first
// copy that asks for it and lives until the process ends.
#include <cstddef>
#include <cstdio>

extern "C" {
// The process's object under name, made by make() the first time. Thread-safe.
__attribute__((visibility("default"))) void* OrvantaProcessObject(const char* name, void* (*make)());
}

namespace orv::crt {

// The process's one T under name. Every copy that shares it must be built
// from the same source: the name carries the version and the size of T.
template <class T>
T& ProcessObject(const char* name) {
    static T* const object = [name] {
        char key[160];
        std::snprintf(key, sizeof key, "%s/" ORVANTA_LAYER_VERSION "/%zu", name, sizeof(T));
        return static_cast<T*>(OrvantaProcessObject(key, []() -> void* { return new T(); }));
    }();
    return *object;
}

}  // namespace orv::crt
