// Decoded skin images kept between paints. An image is decoded again only
// when its file changed (another modification time or size), so a skin
// edited while the program runs shows at the next paint. A missing or
// undecodable file gives an empty image, which draws nothing.
//
// Each image is also kept at the scales the window draws at (device pixels,
// see device_scale.h): made from its "@2x" file where the skin has one, else
// scaled smoothly, once per scale and file change, so a paint at any scale
// only copies.
//
// Looking at a file costs system calls: within a paint (a Frame), each file is
// looked at once, however often its image is asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <vector>

#include "platform/image_decoder.h"
#include "ui/skin/skin_layout.h"

namespace tarvik {

class SkinImageCache {
  public:
    SkinImageCache(const ImageDecoder& decoder, std::filesystem::path skinsFolder);

    // The image of that file in the skin folder, current as of this call. The
    // reference stays valid until the same file is asked for again.
    const DecodedImage& image(std::string_view fileName) { return image(fileName, 1.0); }
    // The image at a scale: its device pixels, for a canvas of that scale.
    // A scale of 1 gives the image itself.
    const DecodedImage& image(std::string_view fileName, double scale);
    // The parts of an image at some areas of the window (logical pixels), at
    // the scale's device pixels: for an image of which only those parts are
    // ever drawn (a page's hover looks hold entries only), a fraction of the
    // whole window's memory. Made again when the file changes or other areas
    // are asked for.
    struct Block {
        WindowArea area;     // logical
        DecodedImage image;  // its device pixels, as far as the image reaches
    };
    using Blocks = std::vector<Block>;
    const Blocks& blocks(std::string_view fileName, double scale,
                         const std::vector<WindowArea>& areas);

    // How many times a file was decoded (or found missing) so far.
    std::uint64_t loads() const { return loads_; }

    // While one lives, an image's files are looked at only the first time it
    // is asked for: a file changed meanwhile shows from the next frame on.
    // Frames may nest; outside them every call looks.
    class Frame {
      public:
        explicit Frame(SkinImageCache& cache) : cache_(cache) {
            if (cache_.openFrames_++ == 0) {
                ++cache_.frame_;
            }
        }
        ~Frame() { --cache_.openFrames_; }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

      private:
        SkinImageCache& cache_;
    };

    // Forgets the images at every other scale: after the window moved to
    // another scale, they would only hold memory.
    void keepOnlyScale(double scale);
    // Forgets the file's images at every scale (a page no longer shown).
    void release(std::string_view fileName);

  private:
    struct FileStamp {
        bool exists = false;
        std::filesystem::file_time_type modified{};
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Cached {
        FileStamp stamp;
        FileStamp doubledStamp;  // of the "@2x" file; scales above 1 only
        DecodedImage image;
        bool hasImage = false;
        std::vector<WindowArea> blockAreas;
        Blocks blocks;
        bool hasBlocks = false;
        std::uint64_t checkedInFrame = 0;  // 0: never within a frame
    };

    static FileStamp stampOf(const std::filesystem::path& file);
    // The entry of the file at the scale, its stamps current (emptied if its
    // files changed).
    Cached& current(std::string_view fileName, double scale);
    DecodedImage load(std::string_view fileName, double scale, const FileStamp& doubledStamp);

    const ImageDecoder& decoder_;
    std::filesystem::path skinsFolder_;
    // By file name, then by scale.
    std::map<std::string, std::map<double, Cached>, std::less<>> images_;
    std::uint64_t loads_ = 0;
    std::uint64_t frame_ = 0;
    int openFrames_ = 0;
};

}  // namespace tarvik
