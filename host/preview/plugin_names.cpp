/*
 * Turns what the user typed into the path of a plug-in file. A name that is a file as it stands
 * wins; otherwise the folders are searched for a file with the same stem, and the stems seen on
 * the way feed the suggestion when none fits.
 */
#include "plugin_names.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "suggest.h"
#include "utf8_path.h"

namespace {

constexpr char kPluginEnding[] = ".tra";

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The name without a ".tra" ending in any case.
std::string Stem(const std::string& name) {
    // The size without the closing zero, 4. A file called just ".tra" keeps its name, so a stem is
    // never empty unless the name is.
    const std::size_t n = sizeof kPluginEnding - 1;
    if (name.size() > n && SameNameIgnoringCase(name.substr(name.size() - n), kPluginEnding))
        return name.substr(0, name.size() - n);
    return name;
}

}  // namespace

std::vector<std::string> PluginFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ignored;
    // A folder that cannot be opened gives an empty list, not an error.
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder.empty() ? "." : folder), ignored)) {
        const std::string name = Utf8FromPath(entry.path().filename());
        // A stem that differs from the name means that the ending was there.
        if (Stem(name) != name && entry.is_regular_file(ignored)) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool FindPluginFile(const std::string& name, const std::string& programDir, std::string& path, std::string& error) {
    if (IsFile(name)) {
        path = name;
        return true;
    }
    const std::size_t slash = name.find_last_of("\\/:");
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    std::vector<std::string> folders;
    // The separator stays on the folder, because the path is made by plain joining; programDir
    // must end with one too. A name with a folder is looked up only there, a bare one here first.
    if (slash != std::string::npos) folders.push_back(name.substr(0, slash + 1));
    else folders = {".\\", programDir};
    std::vector<std::string> known;
    for (const std::string& folder : folders)
        for (const std::string& file : PluginFilesIn(folder)) {
            if (SameNameIgnoringCase(Stem(file), Stem(leaf))) {
                path = folder + file;
                return true;
            }
            known.push_back(Stem(file));
        }
    error = "cannot find the plug-in " + name + ": no such file" +
            (slash == std::string::npos ? " here or beside the preview host" : "") + DidYouMean(Stem(leaf), known);
    return false;
}
