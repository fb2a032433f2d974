/*
 * Ties a plug-in, its callback library and a log to the life of one test object. The callback
 * library is set up before the plug-in loads and, being declared earlier, is destroyed after it.
 * The logging callbacks reach the log through one global pointer, so only one fixture should exist
 * at a time.
 */
#include "plugin_fixture.h"

#include <cstdio>

PluginFixture::PluginFixture(const std::string& fileName) : hostDir_(ProgramDirectory()) {
    callbacks_ = std::make_unique<CallbackLibrary>(hostDir_);
    callbacks_->RestoreDefaults();
    plugin_ = std::make_unique<PluginLibrary>(hostDir_ + fileName);
    activeLog = &log_;
}

PluginFixture::~PluginFixture() {
    // log_ dies with this object, so the global must not keep pointing at it.
    activeLog = nullptr;
    callbacks_->RestoreDefaults();
}

void PluginFixture::AnswerRenderCallbacks() {
    callbacks_->Set("ProgressIndicate", CallbackAddress(&LogProgress));
    callbacks_->Set("TestAbort", CallbackAddress(&LogAbort));
}

std::vector<std::uint8_t> IconPixelsFromSource(const char* pluginFolder) {
    const std::string path = std::string(TEST_SOURCE_DIR) + "/" + pluginFolder + "/icon.bmp";
    std::vector<std::uint8_t> pixels(kIconPixelBytes);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    std::fseek(file, 54, SEEK_SET);  // file header and info header
    const std::size_t read = std::fread(pixels.data(), 1, pixels.size(), file);
    std::fclose(file);
    return read == pixels.size() ? pixels : std::vector<std::uint8_t>{};
}
