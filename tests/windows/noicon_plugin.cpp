// A plug-in of the frame alone, without the picture resource, for the describe
// path that finds no icon.

#include "plugin.h"

extern const PluginDescription kPlugin = {
    {"No Icon", "A frame without a picture.", "No icon", "No icon.\n", "No Icon", nullptr, nullptr},
    nullptr,
    nullptr,
    nullptr,
};
