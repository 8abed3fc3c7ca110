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

} // namespace igraphics
} // namespace iplug
