// Helpers of the OpenGL backend tests: a headless device drawing into a small back buffer, vertices
// in the renderer's formats, and reading back what was presented.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/device.h"
#include "platform/d3d8/globject.h"
#include "platform/d3d8/vertexlayout.h"

namespace d3d8test {

// The 36-byte vertex (format 0x152): position, normal, colour, one coordinate pair.
struct Vertex36 {
  float x, y, z;
  float nx, ny, nz;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kFvf36 = d3d8::Fvf::Xyz | d3d8::Fvf::Normal | d3d8::Fvf::Diffuse | d3d8::Fvf::Tex1;

// A quad in clip space from (x0, y0) (top left) to (x1, y1), facing the camera, coordinates (0, 0)
// at the top left.
std::vector<Vertex36> Quad(float x0, float y0, float x1, float y1, float z, uint32_t color);
extern const uint16_t kQuadIndices[6];

class GlRenderTest : public testing::Test {
 protected:
  static constexpr uint32_t kSize = 64;

  void SetUp() override;
  void TearDown() override;
  // Makes the device; false (with the reason logged) when no GL context can be had.
  bool CreateDevice(const d3d8::GlObjectOptions& options, d3d8::Format depth = d3d8::Format::D24S8);

  // Stage 0 passes the vertex colour through, without texture, lighting or culling.
  void UseVertexColour();
  void DrawQuad(const std::vector<Vertex36>& quad);
  // Presents and copies the front buffer: pixels as 0xAARRGGBB, row by row from the top.
  std::vector<uint32_t> PresentAndRead();
  uint32_t Pixel(const std::vector<uint32_t>& image, uint32_t x, uint32_t y) const {
    return image[y * kSize + x];
  }

  d3d8::Object* m_object = nullptr;
  d3d8::Device* m_device = nullptr;
};

// Colours within `tolerance` per channel.
testing::AssertionResult ColorNear(uint32_t expected, uint32_t actual, int tolerance = 3);

}  // namespace d3d8test
