// The platform layer is one shared library for the whole process; the rest of the build
// hides its symbols by default, so what the layer offers is marked visible here.
#pragma once

#define ULVO_PLAT_API __attribute__((visibility("default")))
