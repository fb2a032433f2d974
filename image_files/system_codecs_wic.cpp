// The codec formats decoded on Windows by the system's imaging component
// (windowscodecs), which reads the file from our bytes in memory. The picture
// is converted to 32-bit blue, green, red, alpha and copied out only after
// its size has been checked.

#include "system_codecs.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "image_rows.h"

namespace {

// COM for the length of one decode, on the caller's thread. A thread that
// already runs COM in another mode keeps it; it is then not ended here.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Releases a COM interface when the scope ends.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_ != nullptr) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// A step of the decode, as "the component failed to ..." ends, and whether it
// reads the file's content (so that its failure may be the file's fault).
struct Step {
    const char* what;
    bool readsTheFile;
};
constexpr Step kStart{"start", false}, kOpen{"open the file's bytes", false}, kFind{"find a decoder", true},
    kFrame{"read the first picture", true}, kSize{"take the picture's size", true},
    kConvert{"convert the pixels", true}, kPixels{"decode the pixels", true};

// Where a decode stopped and the component's result there; no step when the
// picture was decoded.
struct Failure {
    const Step* step = nullptr;
    HRESULT result = S_OK;
};

Failure Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, bool shapeOnly) {
    HRESULT result;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()))))
        return {&kStart, result};
    ComPtr<IWICStream> stream;
    if (FAILED(result = factory->CreateStream(stream.Out())) ||
        FAILED(result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size))))
        return {&kOpen, result};
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(result = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                         decoder.Out())))
        return {&kFind, result};
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(result = decoder->GetFrame(0, frame.Out())) || FAILED(result = frame->GetSize(&width, &height)))
        return {&kFrame, result};
    if (!ImageSizeAllowed(width, height)) return {&kSize, WINCODEC_ERR_IMAGESIZEOUTOFRANGE};
    StartImage32(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), true, !shapeOnly);
    if (shapeOnly) return {};
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(result = factory->CreateFormatConverter(converter.Out())) ||
        FAILED(result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                              nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return {&kConvert, result};
    // The codec gives the top row first; copied into a buffer, then turned over.
    const UINT stride = width * 4;
    std::vector<BYTE> top(static_cast<std::size_t>(stride) * height);
    if (FAILED(result = converter->CopyPixels(nullptr, stride, static_cast<UINT>(top.size()), top.data())))
        return {&kPixels, result};
    for (std::int32_t y = 0; y < image.height; ++y)
        std::memcpy(Row32FromTop(image, y), top.data() + static_cast<std::size_t>(y) * stride, stride);
    return {};
}

// The reason for a failed decode. The codecs report damaged data as a plain
// failure, a frame that is not there, or one of the imaging component's own
// codes; any other result, or a failure before the file is read, is the
// system's (a handle, memory, a part of the component that is missing) and
// says what failed.
std::string Reason(const Failure& failure) {
    const HRESULT result = failure.result;
    if (result == E_OUTOFMEMORY) return "out of memory";
    if (failure.step == &kFind && result == WINCODEC_ERR_COMPONENTNOTFOUND) return kNoSystemDecoder;
    if (result == WINCODEC_ERR_IMAGESIZEOUTOFRANGE) return "width or height out of range";
    constexpr unsigned kImagingFacility = 0x898;
    if (failure.step->readsTheFile &&
        (result == E_FAIL || result == E_INVALIDARG || HRESULT_FACILITY(result) == kImagingFacility))
        return "damaged image file";
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("the system's imaging component failed to ") + failure.step->what + " (error " + code + ")";
}

}  // namespace

bool DecodeWithSystemCodecs(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error,
                            bool shapeOnly) {
    if (CodecFormatOf(bytes, size) == CodecFormat::None) return RefuseImage(error, "not an image file we read");
    if (size > 0xFFFFFFFFu) return RefuseImage(error, "file too large for the system's imaging component");
    ComScope com;
    const Failure failure = Decode(bytes, size, image, shapeOnly);
    if (failure.step == nullptr) return true;
    image = DecodedImage();
    error = Reason(failure);
    return false;
}
