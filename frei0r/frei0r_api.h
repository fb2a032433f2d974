#pragma once
// frei0r's C header, which declares its calls without C linkage of its own.
extern "C" {
#include <frei0r.h>
}
