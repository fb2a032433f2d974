#pragma once
// The plug-in as the preview host drives it: loaded, described, and set up as
// the editor sets up a transition.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "keyframe_editor.h"
#include "options.h"
#include "plugin_host.h"
#include "plugin_profiles.h"

struct Session {
    std::string path;  // the loaded library's full file name
    std::unique_ptr<PluginLibrary> plugin;
    std::string name, description;
    bool hasIcon = false;
    std::vector<std::uint8_t> icon;
    const PluginProfile* profile = nullptr;
    std::string hostDir;
    std::unique_ptr<CallbackLibrary> callbacks;
};

// Loads the plug-in and asks it to describe itself, as the host does first;
// false with a message naming the file when it is no plug-in.
bool OpenPlugin(const std::string& path, Session& session, std::string& error);

bool UnderWine();
bool HasOwnDialog(const PluginProfile& profile);

// false with a message when options hold keys or dialog choices that the plug-in does not take.
bool OptionsFitPlugin(const Session& session, const Options& options, std::string& error);

// Runs the plug-in's setup as the host does. Editor plug-ins get our key-frame
// editor with the keys of the command line (table, when given, receives the
// parameter table they hand it); plug-ins with their own dialog get their block
// made from the choices on the command line, or show the dialog.
bool RunSetup(Session& session, const Options& options, HGLOBAL& settings, std::string& error,
              std::vector<EditorParameter>* table = nullptr);

// Empty when the matte's control image named in settings reads as the plug-in
// will read it for frames of columns x rows (and for every other plug-in);
// else what is wrong.
std::string ControlImageProblem(const Session& session, HGLOBAL settings, std::int32_t columns, std::int32_t rows);

// The settings a setup starts from: for a plug-in's own dialog, the block of
// an existing --settings file, which the dialog then shows; else NULL.
bool SettingsForSetup(Session& session, const Options& options, HGLOBAL& settings, std::string& error);

// The settings a render starts from: a saved file, or what a setup with the
// command line's keys or choices makes; NULL lets the plug-in use its defaults.
// For the matte, its control image is read first as the plug-in will read it
// for frames of columns x rows: one it cannot read stops the render unless
// --keep-going is given.
bool SettingsForRender(Session& session, const Options& options, std::int32_t columns, std::int32_t rows,
                       HGLOBAL& settings, std::string& error);
