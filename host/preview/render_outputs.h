#pragma once
// Where a render's frames go: PNG files and a contact sheet in the output
// folder when one is given, and the movie when one is asked for. A render
// that asks for a movie alone writes no PNG files at all: the frames go to
// the encoder as they are.

#include <string>
#include <vector>

#include "contact_sheet.h"
#include "movie.h"
#include "picture.h"

// "frame_007.png": frames numbered with at least three digits, enough for all.
std::string FrameFileName(int frame, int frames);

// The names a render of frames frames writes into its output folder.
std::vector<std::string> OutputNames(int frames);

// Whether name is one of those of any render: a render replaces the frames
// and the sheet of an earlier one.
bool IsOutputName(const std::string& name);

class RenderOutputs {
public:
    // folder may be empty (no PNG files), movie.path too (no movie).
    bool Open(const std::string& folder, int frames, int sheetColumns, const MoviePlan& movie, std::string& error);
    // Frame number index of the render, labelled on the sheet.
    bool Add(const Frame& frame, int index, const std::string& label, std::string& error);
    // Writes the sheet and the movie; says what was written. false with a message.
    bool Finish(const std::string& pluginName, std::string& error);
    // After a stop: no sheet and no movie; the frames already written stay.
    void Abandon();

private:
    std::string folder_, movie_;
    int frames_ = 0;
    SheetLayout layout_;
    Frame sheet_;  // drawn as the frames come, so it holds no more than its own pixels
    std::int32_t nextTile_ = 0;
    MovieWriter writer_;
};
