// A plug-in of the frame alone, without the picture resource, for the describe
// path that finds no icon.

#include "plugin.h"

extern const PluginDescription kPlugin = {
    .texts = {
        .name = "No Icon",
        .description = "A frame without a picture.",
        .aboutCaption = "No icon",
        .aboutText = "No icon.\n",
        .describeFailureCaption = "No Icon",
        .settingsFailureCaption = nullptr,
        .editorTitle = nullptr,
    },
    .setup = nullptr,
    .render = nullptr,
    .processAttach = nullptr,
};
