// JPEG files written with libjpeg: the same bytes for the same pixels.
#pragma once

#include <QImage>

#include <string>

namespace tarvik::skin_builder {

// Baseline JPEG without chroma subsampling, so that thin red lines stay sharp.
std::string encodeJpeg(const QImage& image, int quality);

}  // namespace tarvik::skin_builder
