#pragma once
// A render replaces only what an earlier render wrote. Each folder it writes
// into keeps a small record, "preview_written.txt", of the files the preview
// host wrote there. A file of one of the render's names that is not on that
// record (the user's own frame_001.png, say) is never removed or overwritten,
// and neither is any input of the render: the render is refused first.

#include <map>
#include <set>
#include <string>
#include <vector>

constexpr char kRecordName[] = "preview_written.txt";

class OutputFolders {
public:
    // inputs: every file the render reads (UTF-8 paths).
    explicit OutputFolders(const std::vector<std::string>& inputs);
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;
    // Once taken, the records keep only what is there at the end: a render that
    // failed or stopped leaves no claim on a name it did not write.
    ~OutputFolders();

    // Checks, without touching the disk, that names may be written into
    // folder: each is absent or on the folder's record, and none is an input.
    // Files on the record for which replaced is true and that this render
    // does not write again are removed by Take (an earlier render's frames).
    // false with a message naming the file.
    bool Claim(const std::string& folder, const std::vector<std::string>& names, std::string& error,
               bool (*replaced)(const std::string& name) = nullptr);

    // Makes the folders, records the claimed names, and removes what the
    // claims replace.
    bool Take(std::string& error);

private:
    struct Folder {
        std::string path;                  // as first given
        std::vector<std::string> earlier;  // on the record
        std::vector<std::string> names;    // written by this render
        std::vector<bool (*)(const std::string&)> replaced;
    };
    std::set<std::wstring> inputs_;        // as InputKey gives them
    std::map<std::wstring, Folder> folders_;
    bool taken_ = false;
};
