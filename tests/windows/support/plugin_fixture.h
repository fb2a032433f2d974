#pragma once
// A plug-in loaded from the test program's directory the way the host loads it,
// with our callback library answering its callbacks from this test. The library
// starts in its default state: only our key-frame editor is offered.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "call_log.h"
#include "plugin_host.h"

class PluginFixture {
public:
    explicit PluginFixture(const std::string& fileName);
    ~PluginFixture();

    const PluginLibrary& plugin() const { return *plugin_; }
    const CallbackLibrary& callbacks() const { return *callbacks_; }
    const std::string& hostDir() const { return hostDir_; }
    // What the plug-in reported through the logging callbacks.
    CallLog& log() { return log_; }

    // Registers the logging "ProgressIndicate" and "TestAbort".
    void AnswerRenderCallbacks();
    std::int32_t Call(std::int32_t message, TransitionRecord& record) const { return plugin_->Call(message, &record); }

private:
    std::string hostDir_;
    std::unique_ptr<CallbackLibrary> callbacks_;
    std::unique_ptr<PluginLibrary> plugin_;
    CallLog log_;
};

// The 80 x 60 picture of a plug-in's icon.bmp in its source folder, as
// describe hands it over (bottom row first, blue, green, red); empty when the
// file cannot be read whole.
std::vector<std::uint8_t> IconPixelsFromSource(const char* pluginFolder);
