#pragma once
// An MP4 or animated GIF of the rendered frames, made by ffmpeg when it is
// installed: ffmpeg.exe on the PATH, or, under Wine, the system's own ffmpeg.

#include <string>

// The ffmpeg to run, or empty when there is none.
std::string FindFfmpeg();

// Makes movie (".mp4" or ".gif") from the frames named by framePattern (a
// printf pattern such as "dir\frame_%03d.png") at framesPerSecond; whole or
// not at all. false with a message on failure.
bool MakeMovie(const std::string& ffmpeg, const std::string& framePattern, const std::string& movie,
               int framesPerSecond, std::string& error);

// Whether the name ends in an extension MakeMovie writes.
bool IsMovieName(const std::string& movie);
