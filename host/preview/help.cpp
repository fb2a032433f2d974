/*
 * Builds the help texts from one table of commands. The list of command names, the help of a
 * single command and the whole usage all read that table, so a new row reaches each of them, in
 * table order.
 */
#include "help.h"

namespace {

// Plain pointers to string literals, so a row owns nothing. usage and about end in a newline of
// their own, because the code that joins them adds none.
struct CommandUsage {
    const char* command;
    const char* usage;
    const char* about;
};

// These texts are joined as plain strings here, never used as a format, so %03d and %% stay in the
// result exactly as written.
const CommandUsage kCommands[] = {
    {"describe", "preview describe PLUGIN [--icon FILE.png]\n",
     "  Prints the plug-in's name, description and what its setup takes, with the\n"
     "  defaults and units; --icon writes its 80x60 icon as a PNG.\n"},
    {"setup",
     "preview setup PLUGIN --settings FILE [--key NAME=TIME:VALUE,...]...\n"
     "        [--source in|out] [--direction black-to-white|white-to-black]\n"
     "        [--edge feathered|hard] [--control PICTURE]\n",
     "  Runs the plug-in's setup and saves its settings block to FILE. Without\n"
     "  options a plug-in with its own dialog shows it, starting from FILE when it\n"
     "  exists; Cancel saves nothing.\n"},
    {"render",
     "preview render PLUGIN --in PICTURE|CLIP --out PICTURE|CLIP [--output DIR]\n"
     "        [--movie FILE.mp4|FILE.gif] [--frames N | --length N|SECONDSs] [--start N|SECONDSs]\n"
     "        [--fps RATE] [--interlaced top-first|bottom-first]\n"
     "        [--settings FILE | --key ... | --source ... --direction ... --edge ... --control ...]\n"
     "        [--size WIDTHxHEIGHT] [--fit scale|letterbox|pad|crop|refuse] [--sheet-columns N]\n"
     "        [--progress auto|always|never] [--keep-going]\n",
     "  Renders N frames from the In to the Out picture into DIR as PNG files and a\n"
     "  contact sheet, and into a movie. A PICTURE may be a numbered sequence such as\n"
     "  shots\\in_%03d.png (%% for a percent sign). With a video CLIP on either side\n"
     "  the movie joins them: the In clip, the transition over its last second (or\n"
     "  --length, from --start), then the rest of the Out clip, the sound cross-faded.\n"
     "  One bar shows the whole render (frames, frames per second, time left); by\n"
     "  default only on a terminal. What would render wrong without a word (sequences\n"
     "  of different lengths or with a gap, a control image that cannot be read)\n"
     "  stops the render, unless --keep-going.\n"},
    {"list", "preview list\n", "  Lists the plug-ins beside the preview host, with their names and descriptions.\n"},
};

}  // namespace

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandUsage& c : kCommands) names.push_back(c.command);
    return names;
}

bool IsHelpWord(const std::string& word) { return word == "--help" || word == "-h"; }

std::string UsageOf(const std::string& command) {
    // The match is exact and case-sensitive; an empty or unknown command matches no row and falls
    // through to the whole usage.
    for (const CommandUsage& c : kCommands)
        if (command == c.command) return std::string("usage: ") + c.usage + c.about;
    std::string all;
    // The first usage gets the label and later ones seven spaces, the label's width, so the
    // commands line up. The about texts are left out here, which is why the closing lines point to
    // each command's own help.
    for (const CommandUsage& c : kCommands) all += (all.empty() ? "usage: " : "       ") + std::string(c.usage);
    all += "A PLUGIN is a .tra file, or the name of one beside the preview host (iris, IRIS.tra).\n"
           "preview COMMAND --help tells more about each command.\n";
    return all;
}
