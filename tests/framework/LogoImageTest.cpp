// The logo's image for Windows (resources/kestrovan-mixer-lockup.svg.png), which draws SVG drawings
// from images rendered here: it must be what librsvg renders from the SVG today. With
// KM_UPDATE_REFERENCES=1 this test writes it anew.

#include <gtest/gtest.h>

#include <cmath>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "RenderReference.h"
#include "framework/igraphics/EmbeddedResources.h"

namespace km_test
{
namespace
{

// Pixels per SVG unit: the logo (64 units high, drawn 22 units high) stays sharp up to 256 window
// pixels, the editor at draw scale 4 on a screen of scale 2.9; Windows resamples it down from here.
constexpr double kZoom = 4.0;

TEST(LogoImage, IsTheSVGRenderedByLibrsvg)
{
  const iplug::igraphics::EmbeddedResource* svg =
      iplug::igraphics::FindEmbeddedResource("kestrovan-mixer-lockup.svg");
  ASSERT_NE(svg, nullptr);
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(svg->data, svg->size, &error);
  ASSERT_NE(handle, nullptr);
  double w = 0.0, h = 0.0;
  ASSERT_TRUE(rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h));
  const int width = static_cast<int>(std::ceil(w * kZoom)), height = static_cast<int>(std::ceil(h * kZoom));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0.0, 0.0, w * kZoom, h * kZoom};
  EXPECT_TRUE(rsvg_handle_render_document(handle, cr, &viewport, &error));
  cairo_destroy(cr);
  g_object_unref(handle);
  cairo_surface_flush(surface);

  Image image;
  image.width = width;
  image.height = height;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      uint32_t argb = 0;
      std::memcpy(&argb, data + y * stride + 4 * x, 4);
      const uint32_t a = argb >> 24;
      for (int shift : {16, 8, 0})
        image.rgba.push_back(
            static_cast<unsigned char>(a == 0 ? 0 : (((argb >> shift) & 0xFF) * 255 + a / 2) / a));
      image.rgba.push_back(static_cast<unsigned char>(a));
    }
  cairo_surface_destroy(surface);

  // Only librsvg's own changes may show: nearly exact.
  EXPECT_TRUE(MatchesReference(
      image, FrameworkTestSourceDir() / "../../resources/kestrovan-mixer-lockup.svg.png", {0.5, 32, 0.001}));
}

} // namespace
} // namespace km_test
