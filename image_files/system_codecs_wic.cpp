// The codec formats decoded on Windows by the system's imaging component
// (windowscodecs), which reads the file from our bytes in memory. The picture
// is converted to 32-bit blue, green, red, alpha and copied out only after
// its size has been checked.

#include "system_codecs.h"

#include <windows.h>
#include <wincodec.h>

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

// The decode's outcome: a picture, a file this system has no codec for, or a
// damaged one.
enum class Outcome { Decoded, NoDecoder, Damaged };

Outcome Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, bool shapeOnly) {
    if (size > 0xFFFFFFFFu) return Outcome::Damaged;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))))
        return Outcome::Damaged;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size))))
        return Outcome::Damaged;
    ComPtr<IWICBitmapDecoder> decoder;
    const HRESULT found =
        factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out());
    if (found == WINCODEC_ERR_COMPONENTNOTFOUND) return Outcome::NoDecoder;
    if (FAILED(found)) return Outcome::Damaged;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetSize(&width, &height)) ||
        !ImageSizeAllowed(width, height))
        return Outcome::Damaged;
    StartImage32(image, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), true, !shapeOnly);
    if (shapeOnly) return Outcome::Decoded;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return Outcome::Damaged;
    // The codec gives the top row first; copied into a buffer, then turned over.
    const UINT stride = width * 4;
    std::vector<BYTE> top(static_cast<std::size_t>(stride) * height);
    if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(top.size()), top.data())))
        return Outcome::Damaged;
    for (std::int32_t y = 0; y < image.height; ++y)
        std::memcpy(Row32FromTop(image, y), top.data() + static_cast<std::size_t>(y) * stride, stride);
    return Outcome::Decoded;
}

}  // namespace

bool DecodeWithSystemCodecs(const std::uint8_t* bytes, std::size_t size, DecodedImage& image, std::string& error,
                            bool shapeOnly) {
    if (CodecFormatOf(bytes, size) == CodecFormat::None) return RefuseImage(error, "not an image file we read");
    ComScope com;
    const Outcome outcome = Decode(bytes, size, image, shapeOnly);
    if (outcome == Outcome::Decoded) return true;
    image = DecodedImage();
    return RefuseImage(error, outcome == Outcome::NoDecoder ? kNoSystemDecoder : "damaged image file");
}
