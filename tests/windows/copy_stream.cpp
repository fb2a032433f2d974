// Copies one file to another through the C library's file calls, as a
// Windows ffmpeg.exe opens its input and output: a stand-in child for the
// preview host's frame channels. copy_stream FROM TO [LIMIT] copies all of
// FROM, or its first LIMIT bytes; exit code 1 when either file cannot be
// opened or the copy fails.

#include <cerrno>
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    std::size_t left = argc == 4 ? std::wcstoul(argv[3], nullptr, 10) : ~std::size_t{0};
    std::FILE* from = _wfopen(argv[1], L"rb");
    std::FILE* to = from != nullptr ? _wfopen(argv[2], L"wb") : nullptr;
    if (to == nullptr) {
        std::fprintf(stderr, "copy_stream: cannot open %ls (%d)\n", from == nullptr ? argv[1] : argv[2], errno);
        return 1;
    }
    static char chunk[1 << 16];
    bool copied = true;
    for (std::size_t got; left > 0 && (got = std::fread(chunk, 1, left < sizeof chunk ? left : sizeof chunk, from)) > 0;
         left -= got)
        copied = copied && std::fwrite(chunk, 1, got, to) == got;
    std::fclose(from);
    const bool closed = std::fclose(to) == 0;
    if (!copied || !closed) std::fprintf(stderr, "copy_stream: cannot write %ls (%d)\n", argv[2], errno);
    return copied && closed ? 0 : 1;
}
