#pragma once
// Paths are UTF-8 text inside the host programs and reach Windows through its
// wide-character calls, so names outside the ANSI code page work as any other.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// The program's arguments as UTF-8, whatever the ANSI code page.
std::vector<std::string> Utf8Arguments();

// The path in the ANSI code page, for what takes only that (a plug-in's
// settings block): its long name when every character has a form there, else
// its short one; "" when it has neither.
std::string AnsiPathOf(const std::string& path);
#endif

// The path for std::filesystem, and back.
std::filesystem::path PathFromUtf8(const std::string& path);
std::string Utf8FromPath(const std::filesystem::path& path);

// fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);
