/*
 * Loads one transition plug-in into a Session and produces the settings block that its setup or a
 * render works with. OpenPlugin has to succeed first, because it sets the profile and the callback
 * library that the settings functions rely on. A block then comes from a saved file, from dialog
 * choices turned straight into bytes, or from the plug-in's own setup call, and is handed on as an
 * HGLOBAL. SettingsForSetup chooses the block a setup starts from; SettingsForRender chooses the
 * one for a render and, for a matte, tries its control image as well. Failures come back as false
 * with a message in error.
 */
#include "session.h"

#include <cstdlib>
#include <cstring>

#include "control_image_loading.h"
#include "dialog_watch.h"
#include "key_list.h"
#include "output_file.h"
#include "matte_settings.h"
#include "movable_block.h"
#include "settings.h"
#include "utf8_path.h"

namespace {

// 1 << 20 is 1,048,576 bytes, the limit handed to ReadWholeFile for a settings file.
constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// The block is checked against the plug-in's profile before it is copied to movable memory, so
// settings keeps its old value when reading or checking fails.
bool ReadSettingsFile(const Session& session, const std::string& file, HGLOBAL& settings, std::string& error) {
    Bytes block;
    if (!ReadWholeFile(file, kMaxSettingsFileBytes, block, error)) return false;
    if (!CheckSettingsBlock(*session.profile, block, file, error)) return false;
    settings = MovableCopy(block);
    if (settings == nullptr) error = "no memory for the settings block";
    return settings != nullptr;
}

}  // namespace

// Loads the plug-in and asks it to describe itself, as the host does first.
bool OpenPlugin(const std::string& path, Session& session, std::string& error) {
    // A bare file name would send Windows looking through its library path.
    const bool bare = path.find_first_of("\\/:") == std::string::npos;
    // "fade.dll" becomes ".\fade.dll", while "C:fade.dll" stays as it is, since a colon already
    // names a place.
    session.plugin = std::make_unique<PluginLibrary>(bare ? ".\\" + path : path);
    if (!session.plugin->ok()) {
        error = session.plugin->error();
        return false;
    }
    wchar_t full[MAX_PATH];
    const DWORD length = GetModuleFileNameW(session.plugin->module(), full, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the buffer size when the name was cut off; in
    // both cases the path as given is kept instead.
    session.path = length > 0 && length < MAX_PATH ? Utf8FromWide(std::wstring(full, length)) : path;
    TransitionRecord record;
    // Zeroed so that fields the plug-in leaves alone read as null or 0, which the tests of name,
    // description and iconCount below depend on.
    std::memset(&record, 0, sizeof record);
    const std::int32_t code = session.plugin->Call(TR_DESCRIBE, &record);
    if (code != 0) {
        error = path + " answered describe with the error code " + std::to_string(code);
        return false;
    }
    const TransitionDescribeView& view = record.describe;
    if (view.name == nullptr) {
        error = path + " answered describe without a name";
        return false;
    }
    // strnlen stops at the block size, so a name that fills its block without a closing zero is
    // still copied within bounds.
    session.name.assign(view.name, strnlen(view.name, kNameBlockBytes));
    if (view.description) session.description.assign(view.description, strnlen(view.description, kDescriptionBlockBytes));
    // The count is tested before the pointer, and only the first icon is used.
    session.hasIcon = view.iconCount > 0 && view.icons[0] != nullptr;
    if (session.hasIcon) {
        const auto* bytes = static_cast<const std::uint8_t*>(view.icons[0]);
        session.icon.assign(bytes, bytes + kIconPixelBytes);
    }
    // The describe blocks stay valid only until the next call: everything is copied now.
    TransitionRecord release;
    std::memset(&release, 0, sizeof release);
    session.plugin->Call(TR_RELEASE, &release);
    // Looked up by the copied name, because view.name may be gone after the release call.
    session.profile = &ProfileFor(session.name);

    session.hostDir = ProgramDirectory();
    // Loaded after the describe call, so a missing callback.dll is reported only for a file that
    // has already answered as a plug-in.
    session.callbacks = std::make_unique<CallbackLibrary>(session.hostDir);
    if (!session.callbacks->ok()) {
        error = "callback.dll is missing beside the preview host in " + session.hostDir;
        return false;
    }
    session.callbacks->RestoreDefaults();
    return true;
}

// Wine's ntdll.dll exports wine_get_version and the one of Windows does not; ntdll is loaded in
// every process, so no library has to be opened for the test.
bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

// Decides whether dialog choices are accepted, whether setup must end with a confirmed dialog, and
// whether a setup starts from a saved block.
bool HasOwnDialog(const PluginProfile& profile) {
    return profile.settings == SettingsKind::LumaFade || profile.settings == SettingsKind::Matte;
}

// Keys are for the plug-ins with the key-frame editor, the dialog choices for
// those with their own dialog.
bool OptionsFitPlugin(const Session& session, const Options& options, std::string& error) {
    const SettingsKind kind = session.profile->settings;
    // A plug-in of Unknown kind may still use the editor, so --key passes here and RunSetup finds
    // out afterwards whether the editor was opened.
    if (options.Has("key") && kind != SettingsKind::Keyframes && kind != SettingsKind::Unknown) {
        error = "--key is for the plug-ins with the key-frame editor; " + session.name +
                (kind == SettingsKind::LumaFade ? " has its own dialog: use --source or --direction"
                 : kind == SettingsKind::Matte  ? " has its own dialog: use --edge, --direction or --control"
                                                : " keeps no settings");
        return false;
    }
    if (ChoicesFrom(options).any() && !HasOwnDialog(*session.profile)) {
        error = "--source, --direction, --edge and --control are for the plug-ins with their own dialogs, not " +
                session.name;
        return false;
    }
    return true;
}

// settings goes both ways: the incoming handle is offered to the plug-in, and the handle it leaves
// in the record comes back.
bool RunSetup(Session& session, const Options& options, HGLOBAL& settings, std::string& error,
              std::vector<EditorParameter>* table) {
    const PluginProfile& profile = *session.profile;
    const DialogChoices choices = ChoicesFrom(options);
    const bool dialogPlugin = HasOwnDialog(profile);
    // With choices given, the block is built from the defaults and the plug-in's setup is not
    // called. This comes before the display test because it needs no display.
    if (dialogPlugin && choices.any()) {
        Bytes block;
        if (!BuildDialogSettings(profile, choices, session.path, block, error)) return false;
        settings = MovableCopy(block);
        if (settings == nullptr) error = "no memory for the settings block";
        return settings != nullptr;
    }
    if (dialogPlugin && UnderWine() && std::getenv("DISPLAY") == nullptr) {
        error = "the setup dialog of " + session.name +
                " needs a display: run it under xvfb-run or on a desktop, or give the choices as options";
        return false;
    }
    KeyframeEditorRequest request;
    // Each --key text becomes one key list, in command-line order; a text that does not parse ends
    // the setup before the plug-in is called.
    for (const std::string& text : options.All("key")) {
        KeyList list;
        if (!ParseKeyList(text, list, error)) return false;
        request.keys.push_back(list);
    }
    TransitionRecord record = MakeCallRecord(session.hostDir.c_str());
    record.call.settings = settings;
    std::int32_t code;
    // Declared outside the block because the watch that supplies it lasts only until the block
    // ends.
    DialogWatch::Outcome outcome = DialogWatch::Outcome::NotShown;
    {
        // Has to exist before the setup call. What the editor did is read from request afterwards:
        // its error, its table and whether it was opened.
        const KeyframeEditorFront editor(*session.callbacks, request);
        if (!editor.ok()) {
            error = "callback.dll beside the preview host has no key-frame editor";
            return false;
        }
        if (dialogPlugin)
            Note("the setup dialog of " + session.name +
                 " is waiting on the display: OK saves the choices, Cancel saves nothing");
        const DialogWatch watch;
        code = session.plugin->Call(TR_SETUP, &record);
        outcome = watch.outcome();
    }
    // Taken back before the checks below, so the caller holds the handle the plug-in left even
    // when this returns false.
    settings = static_cast<HGLOBAL>(record.call.settings);
    if (code != 0) {
        error = session.name + " answered setup with the error code " + std::to_string(code);
        return false;
    }
    // A zero code alone does not count as success for these plug-ins: the dialog must also have
    // been seen to close with OK.
    if (dialogPlugin && outcome != DialogWatch::Outcome::Confirmed) {
        error = outcome == DialogWatch::Outcome::Cancelled
                    ? "cancelled: the setup dialog of " + session.name + " was closed without OK; nothing is saved"
                    : "the setup dialog of " + session.name + " did not open; nothing is saved";
        return false;
    }
    if (!request.error.empty()) {
        error = request.error;
        return false;
    }
    if (table != nullptr) *table = request.table;
    // Keys that no editor picked up had no effect, so this is an error and not a setup that
    // quietly ignores them. Without keys, an unopened editor is accepted.
    if (!request.keys.empty() && !request.opened) {
        error = "--key: " + session.name + " does not use the key-frame editor";
        return false;
    }
    return true;
}

namespace {

// The settings from a saved file, or from the keys or dialog choices on the
// command line, or none.
bool SettingsFromOptions(Session& session, const Options& options, HGLOBAL& settings, std::string& error) {
    const std::string file = options.Get("settings");
    if (!file.empty()) {
        // A saved block is already complete, so choices beside it are refused; otherwise one of
        // the two would be dropped silently.
        if (options.Has("key") || ChoicesFrom(options).any()) {
            error = "--settings cannot go with --key, --source, --direction, --edge or --control";
            return false;
        }
        return ReadSettingsFile(session, file, settings, error);
    }
    if (options.Has("key") || ChoicesFrom(options).any()) return RunSetup(session, options, settings, error);
    if (session.profile->settings == SettingsKind::Keyframes) {
        const std::string keys = session.profile->previewKeys;
        if (keys.empty()) {
            Note("no --settings or --key: " + session.name + " runs from its start to its end values");
            return RunSetup(session, options, settings, error);
        }
        // Its editor's defaults run from Out to In; a preview runs from In to Out.
        Note("no --settings or --key: " + session.name + " runs with --key " + keys +
             ", from the In picture to the Out picture");
        // The keys are added to a copy, so the caller's options stay unchanged while RunSetup
        // parses these keys just like typed ones.
        Options withKeys = options;
        withKeys.values.emplace_back("key", keys);
        return RunSetup(session, withKeys, settings, error);
    }
    // For the other kinds no setup runs, and settings stays as the caller passed it.
    return true;
}

}  // namespace

// The matte keeps the In picture in every frame when its control image cannot
// be read, and says nothing: the preview host reads it first as the plug-in
// will, through the media library.
std::string ControlImageProblem(const Session& session, HGLOBAL settings, std::int32_t columns, std::int32_t rows) {
    const Bytes block = MovableBytes(settings);
    if (session.profile->settings != SettingsKind::Matte || block.size() != sizeof(MatteSettings)) return "";
    MatteSettings matte;
    std::memcpy(&matte, block.data(), sizeof matte);
    char path[kControlPathBytes + kNameTagBytes] = "";
    CopyStoredPath(matte, path, kControlPathBytes);
    // Copied for the message before path goes on to LoadControlImage.
    const std::string named = path;
    const DWORD attributes = GetFileAttributesA(path);
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    LoadedControlImage loaded;
    // LoadControlImage takes rows before columns, the reverse of this function's own parameters. A
    // missing file skips the attempt.
    if (exists && LoadControlImage(path, rows, columns, loaded)) {
        // Only the success of the load matters here, so the picture is given back at once.
        ReleaseControlImage(loaded);
        return "";
    }
    return (named.empty() ? std::string("the settings name no control image")
                          : "the control image " + named + (exists ? " cannot be read" : " is missing")) +
           ": " + session.name + " keeps the In picture in every frame";
}

// With dialog choices RunSetup builds the block from the defaults, so the saved file is not read
// then. A file that exists but fails its check is an error and not a reason to start from the
// defaults.
bool SettingsForSetup(Session& session, const Options& options, HGLOBAL& settings, std::string& error) {
    settings = nullptr;
    const std::string file = options.Get("settings");
    if (!HasOwnDialog(*session.profile) || ChoicesFrom(options).any()) return true;
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // a new file
    return ReadSettingsFile(session, file, settings, error);
}

// The options are checked first, so a misplaced one is refused before any setup runs. settings is
// not cleared here and must come in as NULL or a valid handle, since RunSetup passes it to the
// plug-in.
bool SettingsForRender(Session& session, const Options& options, std::int32_t columns, std::int32_t rows,
                       HGLOBAL& settings, std::string& error) {
    if (!OptionsFitPlugin(session, options, error)) return false;
    if (!SettingsFromOptions(session, options, settings, error)) return false;
    const std::string problem = settings ? ControlImageProblem(session, settings, columns, rows) : "";
    if (problem.empty()) return true;
    // The same problem is either printed as a note or returned as the error; the settings
    // themselves are not changed.
    if (options.Has("keep-going")) {
        Note(problem);
        return true;
    }
    error = problem + "; give --keep-going to render it so";
    return false;
}
