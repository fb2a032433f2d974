#pragma once
// A plug-in loaded from the test program's directory the way the host loads it,
// with our callback library answering its callbacks from this test. The library
// starts in its default state: only our key-frame editor is offered.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin_host.h"

// What the plug-in reported through the callbacks during one call.
struct CallbackLog {
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    int abortTests = 0;
    int abortOnTest = 0;  // answer "stop" on this TestAbort call; 0 never
};

class PluginFixture {
public:
    explicit PluginFixture(const std::string& fileName);
    ~PluginFixture();

    const PluginLibrary& plugin() const { return *plugin_; }
    const CallbackLibrary& callbacks() const { return *callbacks_; }
    const std::string& hostDir() const { return hostDir_; }
    CallbackLog& log() { return log_; }

    // Registers the logging "ProgressIndicate" and "TestAbort".
    void AnswerRenderCallbacks();
    std::int32_t Call(std::int32_t message, TransitionRecord& record) const { return plugin_->Call(message, &record); }

private:
    std::string hostDir_;
    std::unique_ptr<CallbackLibrary> callbacks_;
    std::unique_ptr<PluginLibrary> plugin_;
    CallbackLog log_;
};
