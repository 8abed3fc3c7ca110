#pragma once
// Comparing a rendered image with a reference PNG in the source tree, within a tolerance, on every
// platform. Setting KM_UPDATE_REFERENCES=1 writes the rendered image as the new reference instead
// (references are made on Linux); a failed comparison writes the rendered image into the test's
// working folder (the build's) as <name>.actual.png.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/igraphics/HeadlessEditor.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace km_test
{

using Image = iplug::igraphics::HeadlessEditor::Image;

// The folder of this header in the source tree: references live under it.
inline std::filesystem::path FrameworkTestSourceDir()
{
  return std::filesystem::path(__FILE__).parent_path();
}

inline Image ReadPNG(const std::filesystem::path& path)
{
  Image image;
  int channels = 0;
  unsigned char* rgba =
      stbi_load(path.string().c_str(), &image.width, &image.height, &channels, STBI_rgb_alpha);
  if (!rgba) return {};
  image.rgba.assign(rgba, rgba + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  stbi_image_free(rgba);
  return image;
}

// How far two renders of one scene may differ: drawing libraries differ in anti-aliasing (Wine's
// GDI+ has none), so edges differ everywhere by a little, and by a lot along a pixel's width.
struct Tolerance
{
  double meanChannelDifference = 4.0; // mean absolute difference over all channels, 0..255
  int farDifference = 64;             // a channel further off than this makes a pixel "far"
  double farShare = 0.03;             // the share of far pixels allowed
};

struct Difference
{
  double meanChannelDifference = 0.0;
  double farShare = 0.0;
};

inline Difference Compare(const Image& a, const Image& b, int farDifference)
{
  Difference d;
  const size_t pixels = a.rgba.size() / 4;
  if (pixels == 0) return d;
  double sum = 0.0;
  size_t far = 0;
  for (size_t i = 0; i < pixels; ++i)
  {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c)
    {
      const int diff = std::abs(static_cast<int>(a.rgba[4 * i + c]) - static_cast<int>(b.rgba[4 * i + c]));
      sum += diff;
      worst = std::max(worst, diff);
    }
    far += worst > farDifference ? 1 : 0;
  }
  d.meanChannelDifference = sum / static_cast<double>(4 * pixels);
  d.farShare = static_cast<double>(far) / static_cast<double>(pixels);
  return d;
}

// Compares image with the reference file (a path in the source tree).
inline ::testing::AssertionResult MatchesReference(const Image& image, const std::filesystem::path& reference,
                                                   const Tolerance& tolerance = {})
{
  using iplug::igraphics::HeadlessEditor;
  if (image.rgba.empty()) return ::testing::AssertionFailure() << "nothing was rendered";
  const char* update = std::getenv("KM_UPDATE_REFERENCES");
  if (update && std::string(update) == "1")
  {
    std::filesystem::create_directories(reference.parent_path());
    if (!HeadlessEditor::WritePNG(image, reference.string().c_str()))
      return ::testing::AssertionFailure() << "could not write " << reference.string();
    return ::testing::AssertionSuccess() << "wrote " << reference.string();
  }
  const Image expected = ReadPNG(reference);
  const std::string actual = reference.stem().string() + ".actual.png";
  auto failure = [&]()
  {
    HeadlessEditor::WritePNG(image, actual.c_str());
    return ::testing::AssertionFailure()
           << "the render differs from " << reference.string() << "; it is written to "
           << (std::filesystem::current_path() / actual).string()
           << " (KM_UPDATE_REFERENCES=1 on Linux makes it the reference): ";
  };
  if (expected.rgba.empty()) return failure() << "the reference cannot be read";
  if (expected.width != image.width || expected.height != image.height)
    return failure() << "size " << image.width << "x" << image.height << ", reference " << expected.width
                     << "x" << expected.height;
  const Difference d = Compare(image, expected, tolerance.farDifference);
  if (d.meanChannelDifference > tolerance.meanChannelDifference || d.farShare > tolerance.farShare)
    return failure() << "mean channel difference " << d.meanChannelDifference << " (at most "
                     << tolerance.meanChannelDifference << "), " << 100.0 * d.farShare
                     << "% of pixels further off than " << tolerance.farDifference << " (at most "
                     << 100.0 * tolerance.farShare << "%)";
  return ::testing::AssertionSuccess();
}

} // namespace km_test
