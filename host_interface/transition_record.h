#pragma once
// The host call record and the message protocol of ENTRYPOINT.
//
// The host owns the record and passes a pointer to it with every call. Its byte
// offsets are fixed by the host: all integers are 32-bit little-endian and
// pointers and handles are 32 bits wide. The record has two views of the same
// memory: the describe view, which the plug-in fills in during TR_DESCRIBE and
// never reads, and the call view, used with every other message, which is at
// least 476 bytes long. Bytes that neither view names are never touched.
//
// Ownership: the name, description and icon blocks that describe hands over
// stay locked and valid until the next call of any message into the same
// library. The settings block belongs to the host; a plug-in may create it and
// store its handle, but never frees it.

#include <cstddef>
#include <cstdint>

#include "pixel.h"

// Opaque Windows handles, kept as plain pointers so that the layout does not
// need the Windows headers.
using MovableHandle = void*;  // movable global memory (HGLOBAL)
using WindowHandle = void*;  // HWND

// Message codes: the second argument of ENTRYPOINT, signed.
constexpr std::int32_t TR_RELEASE = -1;  // no work beyond releasing what describe handed over
constexpr std::int32_t TR_ABOUT = 0;
constexpr std::int32_t TR_RESET = 1;
constexpr std::int32_t TR_DESCRIBE = 2;
constexpr std::int32_t TR_SETUP = 3;
constexpr std::int32_t TR_RENDER = 4;

// Bits of the call view's flags word.
constexpr std::uint32_t TRF_INTERLACED = 0x08;   // two fields half a frame apart in time
constexpr std::uint32_t TRF_RENDERED = 0x10;     // set once the renderer has run; never cleared
constexpr std::uint32_t TRF_FIELD_ORDER = 0x20;  // with TRF_INTERLACED: which row parity is the later field

constexpr int kIconWidth = 80;
constexpr int kIconHeight = 60;
constexpr std::size_t kIconPixelBytes = kIconWidth * kIconHeight * 3;  // 14400, BGR, bottom row first
constexpr std::size_t kNameBlockBytes = 20;
constexpr std::size_t kDescriptionBlockBytes = 300;
constexpr int kIconSlots = 8;

// Filled by the plug-in during TR_DESCRIBE. The info words hold the fixed
// values noted beside them in every plug-in; what they mean is the host's.
struct TransitionDescribeView {
    std::uint32_t infoVersion;  // 2
    std::uint32_t infoKind;     // 2; the same word is `settings` in the call view
    char* name;                 // locked 20-byte block
    char* description;          // locked 300-byte block
    std::uint32_t infoA;        // 1
    std::uint32_t infoB;        // 0
    std::uint32_t iconCount;    // 1 when the icon picture was found
    void* icons[kIconSlots];    // icons[0]: locked 14400-byte picture; the rest NULL
    std::uint32_t infoC;        // 2
};

// Carries the settings, the two images, their size, the time and the flags.
struct TransitionCallView {
    std::uint8_t unused0[4];
    MovableHandle settings;  // the plug-in's saved settings, kept by the host
    std::uint8_t unused8[4];
    std::int32_t sourceCount;  // source images supplied; signed
    Pixel32* inImage;          // the In image; the result is written over it
    const Pixel32* outImage;   // the Out image; read only
    std::uint8_t unused24[396];
    std::int32_t rows;
    std::int32_t columns;
    std::int32_t position;  // frame index within the transition
    std::int32_t duration;  // frames in the transition
    std::uint8_t unused436[20];
    std::uint32_t flags;         // TRF_ bits
    WindowHandle ownerWindow;    // parent of setup dialogs and settings-failure boxes
    std::uint8_t unused464[4];
    const char* hostDir;         // the host's directory, ending with its separator
    const void* frameFormat;     // the frame's BITMAPINFOHEADER
};

union TransitionRecord {
    TransitionDescribeView describe;
    TransitionCallView call;
};

#if defined(_WIN32) && !defined(_WIN64)
#define TR_CHECK_OFFSET(view, field, offset) \
    static_assert(offsetof(view, field) == (offset), #view "." #field " must sit at +" #offset)
TR_CHECK_OFFSET(TransitionDescribeView, infoVersion, 0);
TR_CHECK_OFFSET(TransitionDescribeView, infoKind, 4);
TR_CHECK_OFFSET(TransitionDescribeView, name, 8);
TR_CHECK_OFFSET(TransitionDescribeView, description, 12);
TR_CHECK_OFFSET(TransitionDescribeView, infoA, 16);
TR_CHECK_OFFSET(TransitionDescribeView, infoB, 20);
TR_CHECK_OFFSET(TransitionDescribeView, iconCount, 24);
TR_CHECK_OFFSET(TransitionDescribeView, icons, 28);
TR_CHECK_OFFSET(TransitionDescribeView, infoC, 60);
TR_CHECK_OFFSET(TransitionCallView, settings, 4);
TR_CHECK_OFFSET(TransitionCallView, sourceCount, 12);
TR_CHECK_OFFSET(TransitionCallView, inImage, 16);
TR_CHECK_OFFSET(TransitionCallView, outImage, 20);
TR_CHECK_OFFSET(TransitionCallView, rows, 420);
TR_CHECK_OFFSET(TransitionCallView, columns, 424);
TR_CHECK_OFFSET(TransitionCallView, position, 428);
TR_CHECK_OFFSET(TransitionCallView, duration, 432);
TR_CHECK_OFFSET(TransitionCallView, flags, 456);
TR_CHECK_OFFSET(TransitionCallView, ownerWindow, 460);
TR_CHECK_OFFSET(TransitionCallView, hostDir, 468);
TR_CHECK_OFFSET(TransitionCallView, frameFormat, 472);
static_assert(sizeof(TransitionDescribeView) == 64, "describe view is 64 bytes");
static_assert(sizeof(TransitionCallView) == 476, "call view is 476 bytes");
static_assert(sizeof(TransitionRecord) == 476, "record is 476 bytes");
#undef TR_CHECK_OFFSET
#endif
