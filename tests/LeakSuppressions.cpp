// For sanitizer builds of the test program: the leak exemptions of the
// library (fontconfig's caches), and the HEVC encoder that writes the HEIF
// fixtures (x265 keeps tables of its own until the process ends). The
// sanitizer runtime takes the program's definition over the library's, so
// the library's exemption is repeated here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libx265.so\n"; }
