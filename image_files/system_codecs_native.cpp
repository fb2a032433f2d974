// The codec formats decoded natively by Debian's libpng, libjpeg-turbo,
// giflib, libtiff and libwebp. Every decoder reads from the bytes in memory,
// is told the largest picture we take before it allocates for the pixels, and
// reports damage through its error path, which ends the decode with a refusal.

#include "system_codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "image_rows.h"

namespace {

// ---- PNG

struct PngSource {
    const std::uint8_t* bytes;
    std::size_t size;
    // Never exceeds size, because PngRead adds only lengths it has checked, so size - at cannot
    // wrap. DecodePng sets it back to 0 before the second pass.
    std::size_t at;
};

// libpng's read callback, which must deliver all of length or not return. png_error leaves through
// the jump in PngError, so the copy runs only when enough bytes remain.
void PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) png_error(png, "file ends early");
    std::memcpy(data, source->bytes + source->at, length);
    source->at += length;
}

// libpng requires that its error handler does not return. The jump lands at the setjmp in
// PngDecode, which then returns false; the message is dropped because DecodePng gives its own
// reason.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The header, then (unless shapeOnly) the rows into image; only plain data
// lives in this frame, which png_longjmp may leave.
bool PngDecode(png_structp png, png_infop info, PngSource& source, DecodedImage& image, bool shapeOnly,
               std::vector<png_bytep>& rows) {
    // The jump would skip the destructors of objects made in this frame, so the row table belongs
    // to DecodePng and is only passed in.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, PngRead);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // The side limits bound only the picture; this bounds the memory for a single chunk, at 64
    // MiB.
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!ImageSizeAllowed(width, height)) return false;
    StartImage32(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), true, !shapeOnly);
    if (shapeOnly) return true;
    // 8-bit blue, green, red, alpha whatever the file holds; no gamma applied.
    png_set_expand(png);
    // png_set_expand turns palettes and small greys into 8-bit samples and a transparent colour
    // into alpha; 16-bit samples still have to lose their low byte to fit a 4-byte pixel.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Adds an opaque alpha byte only where the picture has no alpha of its own, so that a pixel
    // takes four bytes either way.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Has to come before png_read_update_info; png_read_image then runs the passes of an
    // interlaced file itself, so the returned pass count is not needed.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // libpng writes straight into the image's rows, so any other row length would not match their
    // layout: a width of 100 must give 400 bytes.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return false;
    for (std::int32_t y = 0; y < image.height; ++y) rows[y] = Row32FromTop(image, y);
    png_read_image(png, rows.data());
    return true;
}

// Goes over the bytes twice: the first pass learns the height, so that rows can be sized outside
// the frame a jump may leave, and the second fills image through a new read struct.
bool DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngSource source{bytes, size, 0};
    std::vector<png_bytep> rows;
    // The row table is sized from a first look at the header.
    bool ok = false;
    if (info != nullptr) {
        DecodedImage shape;
        ok = PngDecode(png, info, source, shape, true, rows);
        // A read struct serves one pass through a file. Destroying it also sets png and info to
        // null, so the destroy call at the end does nothing when no second pair was made.
        png_destroy_read_struct(&png, &info, nullptr);
        if (ok && !shapeOnly) {
            png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
            info = png != nullptr ? png_create_info_struct(png) : nullptr;
            source.at = 0;
            rows.resize(static_cast<std::size_t>(shape.height));
            ok = info != nullptr && PngDecode(png, info, source, image, false, rows);
        } else if (ok) {
            image = shape;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok || RefuseImage(error, "damaged PNG file");
}

// ---- JPEG

// A progressive file is a series of scans over the whole picture; beyond this
// many it is taken as hostile rather than decoded for minutes.
constexpr int kMaxJpegScans = 256;

// manager must stay the first member: libjpeg knows only a pointer to it, and JpegFail casts that
// pointer back to the whole struct to reach jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr common) { std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

// Called by libjpeg while it works, so the scans are counted as they are read and not after the
// fact. Scan 256 still passes; scan 257 ends the decode through JpegFail.
void JpegProgress(j_common_ptr common) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(common);
    if (decompress->input_scan_number > kMaxJpegScans) JpegFail(common);
}

// DecodeJpeg calls this twice on one decompressor, for the header and then for the pixels. cmykRow
// may be null with shapeOnly, which returns before it is used; otherwise it needs four bytes per
// pixel of the width.
bool JpegDecode(jpeg_decompress_struct& jpeg, JpegErrors& errors, const std::uint8_t* bytes, std::size_t size,
                DecodedImage& image, bool shapeOnly, std::uint8_t* cmykRow) {
    if (setjmp(errors.jump)) return false;
    jpeg_mem_src(&jpeg, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&jpeg, TRUE);
    if (!ImageSizeAllowed(jpeg.image_width, jpeg.image_height)) return false;
    StartImage32(image, static_cast<std::int32_t>(jpeg.image_width), static_cast<std::int32_t>(jpeg.image_height), true,
                 !shapeOnly);
    if (shapeOnly) return true;
    // libjpeg turns YCCK into CMYK but does not turn CMYK into RGB, so both are taken as CMYK and
    // finished by hand below. Other files come out as BGRA with alpha already 255.
    const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
    jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&jpeg);
    // The image was laid out for the size in the header, so output of another size would not fit
    // its rows.
    if (jpeg.output_width != jpeg.image_width || jpeg.output_height != jpeg.image_height) return false;
    while (jpeg.output_scanline < jpeg.output_height) {
        std::uint8_t* row = Row32FromTop(image, static_cast<std::int32_t>(jpeg.output_scanline));
        JSAMPROW target = cmyk ? cmykRow : row;
        jpeg_read_scanlines(&jpeg, &target, 1);
        if (!cmyk) continue;
        // Adobe's files store the inks inverted: each channel is its ink's
        // complement times the black's complement.
        for (std::size_t x = 0; x < jpeg.output_width; ++x) {
            const std::uint8_t* ink = cmykRow + 4 * x;
            // Stored inverted, so 255 means no black at all. An inverted cyan of 200 with k at 128
            // gives red 200 * 128 / 255 = 100.
            const unsigned k = ink[3];
            row[4 * x + 0] = static_cast<std::uint8_t>(ink[2] * k / 255);
            row[4 * x + 1] = static_cast<std::uint8_t>(ink[1] * k / 255);
            row[4 * x + 2] = static_cast<std::uint8_t>(ink[0] * k / 255);
            row[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&jpeg);
    return true;
}

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    jpeg_decompress_struct jpeg;
    JpegErrors errors;
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.emit_message = JpegQuiet;
    jpeg_progress_mgr progress;
    progress.progress_monitor = JpegProgress;
    // Clears the struct except for err and client_data. The error manager therefore has to be set
    // before this call, and progress and the memory limit after it.
    jpeg_create_decompress(&jpeg);
    jpeg.progress = &progress;
    jpeg.mem->max_memory_to_use = 512L << 20;
    // A row for the inks of CMYK files, wide enough for any width we take.
    std::vector<std::uint8_t> cmykRow;
    bool ok = false;
    {
        DecodedImage shape;
        ok = JpegDecode(jpeg, errors, bytes, size, shape, true, nullptr);
        if (ok && !shapeOnly) {
            cmykRow.resize(static_cast<std::size_t>(shape.width) * 4);
            // Drops the state of the header pass but keeps the decompressor and its memory limit,
            // so that the next call can start again from the first byte.
            jpeg_abort_decompress(&jpeg);
            ok = JpegDecode(jpeg, errors, bytes, size, image, false, cmykRow.data());
        } else if (ok) {
            image = shape;
        }
    }
    jpeg_destroy_decompress(&jpeg);
    return ok || RefuseImage(error, "damaged JPEG file");
}

// ---- GIF

struct GifSource {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
};

// Unlike PngRead this copies what is left and returns the count. giflib takes fewer bytes than it
// asked for as a read error, so a file cut short ends in a failed DGif call.
int GifRead(GifFileType* gif, GifByteType* data, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t wanted = length < 0 ? 0 : static_cast<std::size_t>(length);
    const std::size_t n = wanted < source->size - source->at ? wanted : source->size - source->at;
    std::memcpy(data, source->bytes + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// The first picture over the logical screen, which starts transparent black;
// the picture is drawn where it lies on the screen, clipped to it, with its
// own colour map (or the global one) and the transparent index of the
// graphic control block before it.
bool GifDecode(GifFileType* gif, DecodedImage& image, bool shapeOnly, std::vector<GifPixelType>& line) {
    // DGifOpen has already read the screen size, so shapeOnly is answered without reading any
    // record.
    if (!ImageSizeAllowed(gif->SWidth, gif->SHeight)) return false;
    StartImage32(image, gif->SWidth, gif->SHeight, true, !shapeOnly);
    if (shapeOnly) return true;
    // No pixel matches -1, since the indices in a line are 0 to 255.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
        if (record == TERMINATE_RECORD_TYPE) return false;  // no picture at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
            // block[0] is the length of the data after it, so the test covers block[4]. The bytes
            // 4, 1, 0, 0, 7 make index 7 transparent; a later block with the low bit of block[1]
            // clear undoes that.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining sub-blocks must be read even though they are not used, or the next
            // record would be looked for in the middle of this extension.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) != GIF_OK) return false;
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxImageSide ||
            desc.Height > kMaxImageSide)
            return false;
        line.resize(static_cast<std::size_t>(desc.Width));
        // Interlaced pictures store every eighth row from 0, then from 4,
        // every fourth from 2, every second from 1.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        // With a height of 10 the passes read rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
        // and 9: each row once.
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            for (int row = desc.Interlace ? kStart[pass] : 0; row < desc.Height; row += desc.Interlace ? kStep[pass] : 1) {
                // Read before the clipping test, because the compressed rows follow one another
                // and a row off the screen must still be consumed.
                if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return false;
                const long y = static_cast<long>(desc.Top) + row;
                if (y < 0 || y >= image.height) continue;
                std::uint8_t* target = Row32FromTop(image, static_cast<std::int32_t>(y));
                for (int x = 0; x < desc.Width; ++x) {
                    const long sx = static_cast<long>(desc.Left) + x;
                    const int index = line[x];
                    // A skipped pixel keeps the transparent black of the screen; an index with no
                    // entry in the map is treated the same way.
                    if (sx < 0 || sx >= image.width || index == transparent || index >= map->ColorCount) continue;
                    const GifColorType& colour = map->Colors[index];
                    std::uint8_t* pixel = target + 4 * sx;
                    pixel[0] = colour.Blue, pixel[1] = colour.Green, pixel[2] = colour.Red, pixel[3] = 255;
                }
            }
        }
        return true;
    }
}

bool DecodeGif(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    GifSource source{bytes, size, 0};
    int status = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &status);
    if (gif == nullptr) return RefuseImage(error, "damaged GIF file");
    std::vector<GifPixelType> line;
    const bool ok = GifDecode(gif, image, shapeOnly, line);
    DGifCloseFile(gif, &status);
    return ok || RefuseImage(error, "damaged GIF file");
}

// ---- TIFF

struct TiffSource {
    const std::uint8_t* bytes;
    std::size_t size;
    toff_t at;
};

tsize_t TiffRead(thandle_t handle, tdata_t data, tsize_t length) {
    auto* source = static_cast<TiffSource*>(handle);
    // A seek may have left at beyond the end, so it is compared with size before the subtraction,
    // which would otherwise wrap.
    if (length <= 0 || source->at >= source->size) return 0;
    const std::size_t n = static_cast<std::size_t>(length) < source->size - source->at
                              ? static_cast<std::size_t>(length)
                              : static_cast<std::size_t>(source->size - source->at);
    std::memcpy(data, source->bytes + source->at, n);
    source->at += n;
    return static_cast<tsize_t>(n);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    const toff_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->size : 0;
    // Refuses a sum that would wrap round toff_t. A position past the end is accepted, and
    // TiffRead then returns 0 there.
    if (offset > static_cast<toff_t>(-1) - base) return static_cast<toff_t>(-1);
    source->at = base + offset;
    return source->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->size; }
// Returning 0 declines to map the file, so libtiff reads through TiffRead; the "m" in the open
// mode asks for the same.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
// The result 1 tells libtiff that the message has been dealt with, which keeps its global handlers
// from printing it.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool DecodeTiff(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return RefuseImage(error, "out of memory");
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 256 << 20);
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    TiffSource source{bytes, size, 0};
    TIFF* tiff = TIFFClientOpenExt("picture", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                   TiffMap, TiffUnmap, options);
    // The open call keeps its own copy of the settings, so the options can go whether or not it
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) return RefuseImage(error, "damaged TIFF file");
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    char why[1024];
    TIFFRGBAImage rgba;
    // The order matters: the size is checked before libtiff prepares the conversion, and
    // TIFFRGBAImageBegin comes last, so TIFFRGBAImageEnd is reached only after it has succeeded.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 1 &&
        ImageSizeAllowed(width, height) && TIFFRGBAImageOK(tiff, why) && TIFFRGBAImageBegin(&rgba, tiff, 0, why)) {
        StartImage32(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), true, !shapeOnly);
        ok = shapeOnly;
        if (!shapeOnly) {
            // Rows as stored, top row first: the orientation tag is ours to apply.
            rgba.orientation = ORIENTATION_TOPLEFT;
            // With both orientations equal libtiff turns nothing over; its default request would
            // be for the bottom row first.
            rgba.req_orientation = ORIENTATION_TOPLEFT;
            std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
            ok = TIFFRGBAImageGet(&rgba, raster.data(), width, height) == 1;
            for (std::int32_t y = 0; ok && y < image.height; ++y) {
                std::uint8_t* target = Row32FromTop(image, y);
                const std::uint32_t* source = raster.data() + static_cast<std::size_t>(y) * width;
                for (std::uint32_t x = 0; x < width; ++x, target += 4) {
                    // Each raster pixel is one packed 32-bit word, and the macros take the
                    // channels out by shifting, so the machine's byte order does not matter.
                    target[0] = static_cast<std::uint8_t>(TIFFGetB(source[x]));
                    target[1] = static_cast<std::uint8_t>(TIFFGetG(source[x]));
                    target[2] = static_cast<std::uint8_t>(TIFFGetR(source[x]));
                    target[3] = static_cast<std::uint8_t>(TIFFGetA(source[x]));
                }
            }
        }
        TIFFRGBAImageEnd(&rgba);
    }
    TIFFClose(tiff);
    return ok || RefuseImage(error, "damaged TIFF file");
}

// ---- WebP

bool DecodeWebp(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error, bool shapeOnly) {
    int width = 0, height = 0;
    if (!WebPGetInfo(bytes, size, &width, &height) || !ImageSizeAllowed(width, height))
        return RefuseImage(error, "damaged WebP file");
    StartImage32(image, width, height, true, !shapeOnly);
    if (shapeOnly) return true;
    // WebP gives the top row first: decoded into a buffer, then turned over.
    std::vector<std::uint8_t> top(static_cast<std::size_t>(width) * height * 4);
    // The last argument is the distance between rows in bytes; width * 4 leaves no gaps, which the
    // row copy below relies on.
    if (WebPDecodeBGRAInto(bytes, size, top.data(), top.size(), width * 4) == nullptr)
        return RefuseImage(error, "damaged WebP file");
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(Row32FromTop(image, y), top.data() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return true;
}

}  // namespace

// The file's signature alone picks the decoder, whose result and reason are passed on unchanged.
bool DecodeWithSystemCodecs(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error,
                            bool shapeOnly) {
    switch (CodecFormatOf(bytes, size)) {
        case CodecFormat::Png: return DecodePng(bytes, size, image, error, shapeOnly);
        case CodecFormat::Jpeg: return DecodeJpeg(bytes, size, image, error, shapeOnly);
        case CodecFormat::Gif: return DecodeGif(bytes, size, image, error, shapeOnly);
        case CodecFormat::Tiff: return DecodeTiff(bytes, size, image, error, shapeOnly);
        case CodecFormat::Webp: return DecodeWebp(bytes, size, image, error, shapeOnly);
        case CodecFormat::None: break;
    }
    return RefuseImage(error, "not an image file we read");
}
