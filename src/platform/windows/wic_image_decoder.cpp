// ImageDecoder on the Windows Imaging Component.
//
// COM is initialised for the calling thread, apartment-threaded, for the
// length of one decode. The decoder runs on the window thread, which also
// shows the common file dialogs and the tray icon, and those want a
// single-threaded apartment; the imaging factory works in either kind. When
// the thread already belongs to an apartment, S_FALSE (same kind) is balanced
// as usual, and RPC_E_CHANGED_MODE (a multithreaded apartment) leaves COM
// usable but not ours to uninitialise.
#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <memory>
#include <string>

#include "platform/image_decoder.h"

namespace tarvik {

namespace {

class ComApartment {
  public:
    ComApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        owned_ = SUCCEEDED(result);
        usable_ = owned_ || result == RPC_E_CHANGED_MODE;
    }
    ~ComApartment() {
        if (owned_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool usable() const { return usable_; }

  private:
    bool owned_ = false;
    bool usable_ = false;
};

// Holds one reference to a COM object.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return object_; }
    Interface* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // For the functions that hand out a new reference.
    Interface** put() {
        reset();
        return &object_;
    }
    void reset() {
        if (object_ != nullptr) {
            object_->Release();
            object_ = nullptr;
        }
    }

  private:
    Interface* object_ = nullptr;
};

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The whole file, or nothing when it is missing, not a plain file, or larger
// than any image we decode.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const UniqueHandle file(opened);
    LARGE_INTEGER size{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
        size.QuadPart <= 0 || static_cast<std::uint64_t>(size.QuadPart) > kMaxImageFileBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(read);
    return bytes;
}

std::uint32_t bigEndian16(const std::string& bytes, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 8) |
           static_cast<unsigned char>(bytes[at + 1]);
}

// The frame size from the JPEG's start-of-frame header, read before the file
// is handed to WIC: a decoder may allocate for the whole frame as soon as it
// sees the header (Wine's decodes it all at once, and overflows on a frame
// of 65000 x 65000), so an absurd size must be refused before that.
std::optional<std::uint64_t> jpegFramePixels(const std::string& bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) {
            return std::nullopt;
        }
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            return std::nullopt;  // scan data or the end before any frame
        }
        const std::uint32_t length = bigEndian16(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size()) {
            return std::nullopt;
        }
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 7) {
                return std::nullopt;
            }
            const std::uint32_t height = bigEndian16(bytes, at + 5);
            const std::uint32_t width = bigEndian16(bytes, at + 7);
            return std::uint64_t{width} * height;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<DecodedImage> decodeWithWic(std::string& file) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())))) {
        return std::nullopt;
    }
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(file.data()),
                                            static_cast<DWORD>(file.size())))) {
        return std::nullopt;
    }
    // The JPEG decoder only, as on every platform: a skin of other image
    // files would work here and nowhere else.
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.put())) ||
        FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) {
        return std::nullopt;
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.put()))) {
        return std::nullopt;
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
        std::uint64_t{width} * height > kMaxImagePixels) {
        return std::nullopt;
    }
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return std::nullopt;
    }
    DecodedImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.pixels.resize(std::size_t{width} * height);
    const UINT stride = width * 4;
    const UINT bytes = stride * height;
    if (FAILED(converter->CopyPixels(nullptr, stride, bytes,
                                     reinterpret_cast<BYTE*>(image.pixels.data())))) {
        return std::nullopt;
    }
    // 32bppBGR leaves the fourth byte undefined; the pixels are opaque.
    for (std::uint32_t& pixel : image.pixels) {
        pixel |= 0xFF000000u;
    }
    return image;
}

class WicImageDecoder final : public ImageDecoder {
  public:
    std::optional<DecodedImage> decodeFile(const std::filesystem::path& path) const override {
        const ComApartment apartment;
        if (!apartment.usable()) {
            return std::nullopt;
        }
        std::optional<std::string> bytes = readWholeFile(path);
        if (!bytes) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> pixels = jpegFramePixels(*bytes);
        if (!pixels || *pixels == 0 || *pixels > kMaxImagePixels) {
            return std::nullopt;
        }
        // Every COM object is released before the apartment ends.
        return decodeWithWic(*bytes);
    }
};

}  // namespace

std::unique_ptr<ImageDecoder> createImageDecoder() {
    return std::make_unique<WicImageDecoder>();
}

}  // namespace tarvik
