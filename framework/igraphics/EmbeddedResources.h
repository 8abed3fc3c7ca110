#pragma once
// Files built into the module (fonts, images), found by file name. The build generates the table
// from the resources/ folder.

#include <cstddef>

namespace iplug
{
namespace igraphics
{

struct EmbeddedResource
{
  const char* name;
  const unsigned char* data;
  size_t size;
};

// The resource with this file name, or null.
const EmbeddedResource* FindEmbeddedResource(const char* fileName);
// The resource holding exactly these bytes, or null.
const EmbeddedResource* FindEmbeddedResource(const void* data, size_t size);

} // namespace igraphics
} // namespace iplug
