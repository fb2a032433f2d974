#pragma once
// The span path's walk over a band and its copy, shared by the forms built
// for each vector width: everything here is private to the file that
// includes it, which supplies the copy of a whole cache line.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "iris_render.h"
#include "prefetch.h"

namespace {

inline std::size_t PixelIndex(std::int64_t row, std::int64_t column, std::int32_t columns) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
}

// The words of one row that the span path copies: count from word `at` of the
// frame; count 0 for none.
struct SpanRun {
    std::size_t at = 0, count = 0;
};

// The span path's runs in memory order over the rows from `from` to before
// `to`, as the frame holds them; rows without a run are skipped.
class SpanRuns {
public:
    SpanRuns(const IrisSpanFrame& frame, std::int64_t from, std::int64_t to) : frame_(frame) {
        const std::int64_t runsEnd = frame.runsFrom + static_cast<std::int64_t>(frame.rowRuns.size());
        y_ = std::max(from, frame.runsFrom);
        end_ = std::min(to, runsEnd);
    }

    // The next row's run; count 0 past the last.
    SpanRun Next() {
        for (; y_ < end_; ++y_) {
            const IrisRowRun run = frame_.rowRuns[static_cast<std::size_t>(y_ - frame_.runsFrom)];
            if (run.count > 0) {
                const std::size_t at = PixelIndex(y_, run.first, frame_.columns);
                ++y_;
                return {at, static_cast<std::size_t>(run.count)};
            }
        }
        return SpanRun{};
    }

private:
    const IrisSpanFrame& frame_;
    std::int64_t y_, end_;
};

// Words at to at + count of a band, copied from the same words of `from`.
struct SpanSegment {
    const Pixel32* from = nullptr;
    std::size_t at = 0, count = 0;
};

// The segments of the rows from `first` to before `to`, in memory order, with
// word indices counted from the first row's start: each run of the span path
// (runs that meet taken as one) from Out, the words between them from In,
// unless In is the destination itself, where they stay as they are.
class BandSegments {
public:
    BandSegments(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage, std::int64_t first,
                 std::int64_t to, bool inStays)
        : runs_(frame, first, to),
          in_(inImage),
          out_(outImage),
          base_(PixelIndex(first, 0, frame.columns)),
          words_(PixelIndex(to, 0, frame.columns) - base_),
          inStays_(inStays) {
        run_ = NextRun();
    }

    // The next segment; count 0 past the frame's end.
    SpanSegment Next() {
        for (;;) {
            if (cursor_ >= words_) return {};
            const std::size_t runAt = run_.count > 0 ? run_.at : words_;
            if (cursor_ < runAt) {
                const SpanSegment between{in_, cursor_, runAt - cursor_};
                cursor_ = runAt;
                if (inStays_) continue;
                return between;
            }
            const std::size_t at = run_.at;
            std::size_t end = at;
            for (; run_.count > 0 && run_.at == end; run_ = NextRun()) end += run_.count;
            cursor_ = end;
            return {out_, at, end - at};
        }
    }

private:
    SpanRun NextRun() {
        SpanRun run = runs_.Next();
        if (run.count > 0) run.at -= base_;
        return run;
    }

    SpanRuns runs_;
    const Pixel32* in_;
    const Pixel32* out_;
    std::size_t base_, words_;
    bool inStays_;
    SpanRun run_;
    std::size_t cursor_ = 0;
};

// Words in a cache line, the unit of the fetches and the streaming stores.
constexpr std::size_t kLineWords = 64 / sizeof(Pixel32);

// How far ahead of the word being copied the span path fetches its source,
// counted in the words it copies. The runs of the two inputs take turns
// within a row, and each new run starts a stream the processor's own
// prefetching has not yet seen: the fetch keeps this much on its way across
// any number of segments, however short, so that none starts cold.
constexpr std::size_t kSpanFetchWords = 8192 / sizeof(Pixel32);

// Copies the segments of the span path and tells the words it read, ANDed,
// fetching ahead as it goes: a second walk over the same segments runs
// kSpanFetchWords ahead of the copy and fetches every line they read once. It
// may go past the band, into rows that a later band copies.
//
// Large frames are copied with streaming stores: the destination's words need
// not be read into the cache before they are overwritten, which spares the
// memory one of its passes over a frame that would not stay in the cache
// anyway. Only whole cache lines are streamed: a line written partly by
// streaming stores costs the memory a read and a write of its own, so the
// words of a segment's first and last lines take ordinary stores. Small
// frames take ordinary stores throughout and stay cached. Lines copies whole
// lines of 16 words, the destination's starting a line, and tells the words
// it read, ANDed.
template <class Lines>
class SpanCopier {
public:
    SpanCopier(Pixel32* to, RowStore store, BandSegments fetchWalk)
        : to_(to), streaming_(store == RowStore::Streaming), fetchWalk_(fetchWalk) {
        TakeFetchSegment(fetchWalk_.Next());
    }

    // Copies segment, whose first word is at `position` of the walk, counted
    // in the words of the segments before it.
    Pixel32 Copy(const SpanSegment& segment, std::size_t position) {
        std::size_t at = segment.at;
        const std::size_t end = segment.at + segment.count;
        const std::size_t lineOffset = reinterpret_cast<std::uintptr_t>(to_ + at) / sizeof(Pixel32) % kLineWords;
        const std::size_t toLine = (kLineWords - lineOffset) % kLineWords;
        FetchTo(position + kSpanFetchWords);
        Pixel32 read = 0xFFFFFFFFu;
        if (toLine < segment.count) {
            read &= CopyWords(segment.from, at, at + toLine);
            Lines lines;
            // A line fetched for each line copied, in runs of lines that end
            // with the copy's segment or the fetch's.
            at += toLine;
            while (end - at >= kLineWords) {
                if (fetchLine_ >= fetchEnd_ && NextFetchSegment() == nullptr) break;
                const auto fetchable = static_cast<std::size_t>(fetchEnd_ - fetchLine_ + kLineWords - 1) / kLineWords;
                const std::size_t count = std::min((end - at) / kLineWords, fetchable);
                const Pixel32* fetch = fetchLine_;
                for (std::size_t i = 0; i < count; ++i, at += kLineWords, fetch += kLineWords) {
                    FetchLine(fetch);
                    lines.Copy(segment.from + at, to_ + at, streaming_);
                }
                fetchLine_ = fetch;
            }
            for (; end - at >= kLineWords; at += kLineWords) lines.Copy(segment.from + at, to_ + at, streaming_);
            read &= lines.Read();
        }
        return read & CopyWords(segment.from, at, end);
    }

private:
    // Fetches every line before position `to` that is not yet fetched.
    void FetchTo(std::size_t to) {
        for (const Pixel32* fetch = fetchLine_; fetch != nullptr; fetch = fetchLine_) {
            if (fetch >= fetchEnd_) {
                NextFetchSegment();
                continue;
            }
            const std::ptrdiff_t inSegment = fetch - (fetchSegment_.from + fetchSegment_.at);
            if (static_cast<std::ptrdiff_t>(to - fetchPosition_) <= inSegment) return;
            FetchLine(fetch);
            fetchLine_ = fetch + kLineWords;
        }
    }

    // The fetch's next segment, from the start of its first word's line; the
    // line to fetch, null past the walk's end.
    const Pixel32* NextFetchSegment() {
        fetchPosition_ += fetchSegment_.count;
        TakeFetchSegment(fetchWalk_.Next());
        return fetchLine_;
    }

    void TakeFetchSegment(const SpanSegment& segment) {
        fetchSegment_ = segment;
        if (segment.count == 0) {
            fetchLine_ = fetchEnd_ = nullptr;
            return;
        }
        const Pixel32* first = segment.from + segment.at;
        fetchLine_ = first - reinterpret_cast<std::uintptr_t>(first) / sizeof(Pixel32) % kLineWords;
        fetchEnd_ = first + segment.count;
        FetchPartLine(to_ + segment.at);
        FetchPartLine(to_ + segment.at + segment.count);
    }

    // The destination's line of word p, where the copy writes only part of
    // it: ordinary stores, which wait for the line to come from memory.
    static void FetchPartLine(const Pixel32* p) {
        if (reinterpret_cast<std::uintptr_t>(p) % 64 != 0) FetchLineForWrite(p);
    }

    Pixel32 CopyWords(const Pixel32* from, std::size_t first, std::size_t end) const {
        Pixel32 read = 0xFFFFFFFFu;
        for (std::size_t i = first; i < end; ++i) {
            const Pixel32 word = from[i];
            read &= word;
            to_[i] = word;
        }
        return read;
    }

    Pixel32* to_;
    bool streaming_;
    BandSegments fetchWalk_;
    SpanSegment fetchSegment_;
    std::size_t fetchPosition_ = 0;  // of the fetch segment's first word
    const Pixel32* fetchLine_ = nullptr;
    const Pixel32* fetchEnd_ = nullptr;
};

// DrawIrisSpansInto with lines copied by Lines.
template <class Lines>
Pixel32 DrawSpansWith(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage, Pixel32* dst,
                      std::int32_t firstRow, std::int32_t rowCount, RowStore store) {
    const bool inStays = dst == inImage;
    BandSegments segments(frame, inImage, outImage, firstRow, std::int64_t{firstRow} + rowCount, inStays);
    // The fetch walks on into the rows after the band, as far as it reaches.
    const std::int64_t rowsAhead =
        frame.columns > 0 ? static_cast<std::int64_t>(kSpanFetchWords) / frame.columns + 1 : 0;
    const std::int64_t fetchTo = std::min<std::int64_t>(frame.rows, std::int64_t{firstRow} + rowCount + rowsAhead);
    SpanCopier<Lines> copier(dst, store, BandSegments(frame, inImage, outImage, firstRow, fetchTo, inStays));
    Pixel32 read = 0xFFFFFFFFu;
    std::size_t position = 0;
    for (SpanSegment segment = segments.Next(); segment.count > 0; segment = segments.Next()) {
        read &= copier.Copy(segment, position);
        position += segment.count;
    }
    return read;
}

}  // namespace

// DrawIrisSpansInto in 512-bit vectors, a line at a time: built only into the
// native x86-64 build, called only where CpuHasAvx512Bw() says so (through
// DrawIrisSpansIntoAvx512IfRuns).
Pixel32 DrawIrisSpansIntoAvx512(const IrisSpanFrame& frame, const Pixel32* inImage, const Pixel32* outImage,
                                Pixel32* dst, std::int32_t firstRow, std::int32_t rowCount, RowStore store);
