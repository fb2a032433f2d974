/*
 * Guards the user's files by keeping in each output folder a list of what the host wrote there.
 * Claim checks the names and gathers them per folder, Take then makes the folders, writes the
 * records and removes outdated files, and the destructor trims the records to what exists at the
 * end. Every Claim should come before Take, which works only on what has been claimed by then.
 * Paths are compared through PathKey, so different spellings of one file or folder meet in one
 * entry.
 */
#include "output_folders.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "output_file.h"
#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

// This line is also how a record is recognised: with another wording, records already on disk
// would be refused.
constexpr char kRecordHeader[] = "# files the preview host wrote here; a later render replaces only these";
constexpr std::size_t kMaxRecordBytes = 1 << 22;

// One spelling of a path, to compare: absolute, resolved as far as it exists,
// and in one case (Windows names match without regard to it).
std::wstring PathKey(const fs::path& path) {
    std::error_code failed;
    fs::path full = fs::weakly_canonical(fs::absolute(path, failed), failed);
    // When the path cannot be resolved, the plain absolute path serves as the key.
    if (failed) full = fs::absolute(path, failed);
    std::wstring key = full.wstring();
    std::replace(key.begin(), key.end(), L'/', L'\\');
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
    return key;
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The names on folder's record; empty when it has none. false when a file of
// the record's name is not one.
bool ReadRecord(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    const std::string path = Utf8FromPath(PathFromUtf8(folder) / kRecordName);
    std::error_code ignored;
    if (!fs::exists(PathFromUtf8(path), ignored)) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kMaxRecordBytes, bytes, error)) return false;
    std::string line;
    // Stays true until a first line equal to the header has been read. An empty file or another
    // first line therefore leaves it true, and the file is refused below rather than overwritten
    // as a record.
    bool header = true;
    for (const std::uint8_t byte : bytes) {
        // A line counts only once its line feed is read, so a last line cut short is dropped.
        if (byte != '\n') {
            line += static_cast<char>(byte);
            continue;
        }
        if (header && line != kRecordHeader) break;
        if (!header && !line.empty()) names.push_back(line);
        header = false;
        line.clear();
    }
    if (header) {
        error = path + " is not the preview host's record of its files: render into another folder";
        return false;
    }
    return true;
}

bool WriteRecord(const std::string& folder, const std::vector<std::string>& names, std::string& error) {
    std::string text = std::string(kRecordHeader) + "\n";
    for (const std::string& name : names) text += name + "\n";
    return WriteWholeFile(Utf8FromPath(PathFromUtf8(folder) / kRecordName), text.data(), text.size(), error);
}

}  // namespace

OutputFolders::OutputFolders(const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) inputs_.insert(PathKey(PathFromUtf8(input)));
}

bool OutputFolders::Claim(const std::string& folder, const std::vector<std::string>& names, std::string& error,
                          bool (*replaced)(const std::string& name)) {
    const fs::path where = PathFromUtf8(folder.empty() ? "." : folder);
    // A second claim on the same folder adds to the first one's entry, and the record is read only
    // the first time.
    auto [entry, added] = folders_.try_emplace(PathKey(where));
    Folder& claimed = entry->second;
    if (added) {
        claimed.path = Utf8FromPath(where);
        if (!ReadRecord(claimed.path, claimed.earlier, error)) return false;
    }
    if (replaced != nullptr) claimed.replaced.push_back(replaced);
    for (const std::string& name : names) {
        // The temporary name is checked as well, since writing goes through it. One left behind by
        // a stopped render is accepted when its final name is on the record.
        for (const std::string& written : {name, PartialFileName(name)}) {
            const fs::path path = where / PathFromUtf8(written);
            if (inputs_.count(PathKey(path)) > 0) {
                error = Utf8FromPath(path) + " is an input of this render: it would be overwritten; render into "
                        "another folder";
                return false;
            }
            std::error_code ignored;
            if (fs::exists(path, ignored) && !Contains(claimed.earlier, written) && !Contains(claimed.earlier, name)) {
                error = Utf8FromPath(path) + " was not written by an earlier render: it is left alone; render into "
                        "another folder, or move it away";
                return false;
            }
        }
        if (!Contains(claimed.names, name)) claimed.names.push_back(name);
    }
    return true;
}

OutputFolders::~OutputFolders() {
    // Without Take nothing was written, so the records on disk stay as they were.
    if (!taken_) return;
    for (auto& [key, folder] : folders_) {
        std::vector<std::string> there;
        // Names of this render and of earlier ones are listed once each, and only if the file
        // exists. A destructor can't report a failure, so the message is dropped.
        for (const std::vector<std::string>* names : {&folder.names, &folder.earlier})
            for (const std::string& name : *names) {
                std::error_code ignored;
                if (!Contains(there, name) && fs::exists(PathFromUtf8(folder.path) / PathFromUtf8(name), ignored))
                    there.push_back(name);
            }
        std::string ignored;
        WriteRecord(folder.path, there, ignored);
    }
}

bool OutputFolders::Take(std::string& error) {
    // Set before the first change to the disk, so that the destructor also tidies up after a Take
    // that fails part of the way.
    taken_ = true;
    for (auto& [key, folder] : folders_) {
        const fs::path where = PathFromUtf8(folder.path);
        std::error_code failed;
        fs::create_directories(where, failed);
        if (failed || !fs::is_directory(where, failed)) {
            error = "cannot make the output folder " + folder.path + (failed ? ": " + failed.message() : "");
            return false;
        }
        // Recorded first, so that a render stopped half-way still owns what it wrote.
        std::vector<std::string> recorded = folder.names;
        // The first record is the union of old and new names: the old files are still there, and a
        // stop before the second record must not disown them.
        for (const std::string& name : folder.earlier)
            if (!Contains(recorded, name)) recorded.push_back(name);
        if (!WriteRecord(folder.path, recorded, error)) return false;
        // What is still there stays on the record.
        std::vector<std::string> kept = folder.names;
        for (const std::string& name : folder.earlier) {
            if (Contains(kept, name)) continue;
            const fs::path path = where / PathFromUtf8(name);
            // One match among the folder's claims is enough. If an earlier render left frames 1 to
            // 10 and this one claims 1 to 5, frames 6 to 10 go when a claim's test accepts their
            // names.
            const bool replaced = std::any_of(folder.replaced.begin(), folder.replaced.end(),
                                              [&](auto isReplaced) { return isReplaced(name); });
            std::error_code ignored;
            // A file this render reads is kept even when a claim would replace it.
            if (replaced && inputs_.count(PathKey(path)) == 0) fs::remove(path, ignored);
            // Looks at the disk rather than at the removal's result: a file that could not be
            // deleted stays on the record, and a later render may still replace it.
            if (fs::exists(path, ignored)) kept.push_back(name);
        }
        if (!WriteRecord(folder.path, kept, error)) return false;
    }
    return true;
}
