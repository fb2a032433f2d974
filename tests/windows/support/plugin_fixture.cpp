#include "plugin_fixture.h"

namespace {

CallbackLog* activeLog = nullptr;

std::int32_t __stdcall LogProgress(std::int32_t current, std::int32_t total) {
    if (activeLog) activeLog->progress.emplace_back(current, total);
    return 0;
}

std::int32_t __stdcall LogAbort() {
    if (!activeLog) return 0;
    return ++activeLog->abortTests == activeLog->abortOnTest ? 1 : 0;
}

}  // namespace

PluginFixture::PluginFixture(const std::string& fileName) : hostDir_(ProgramDirectory()) {
    callbacks_ = std::make_unique<CallbackLibrary>(hostDir_);
    callbacks_->RestoreDefaults();
    plugin_ = std::make_unique<PluginLibrary>(hostDir_ + fileName);
    activeLog = &log_;
}

PluginFixture::~PluginFixture() {
    activeLog = nullptr;
    callbacks_->RestoreDefaults();
}

void PluginFixture::AnswerRenderCallbacks() {
    callbacks_->Set("ProgressIndicate", CallbackAddress(&LogProgress));
    callbacks_->Set("TestAbort", CallbackAddress(&LogAbort));
}
