#pragma once
// Settings blocks as the host stores them with a transition: the bytes of the
// plug-in's movable block, written to a file unchanged. This builds the blocks
// of the plug-ins with their own dialogs from command-line choices, and moves
// blocks between files and movable memory; stored_settings.h checks them.

#include <windows.h>

#include <string>

#include "plugin_profiles.h"
#include "stored_settings.h"

// The plug-in's default block with the choices written into it. pluginPath is
// the loaded plug-in's own file name, from which the default control image's
// path is formed as the plug-in forms it.
bool BuildDialogSettings(const PluginProfile& profile, const DialogChoices& choices, const std::string& pluginPath,
                         Bytes& block, std::string& error);
