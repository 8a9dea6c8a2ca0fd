// The vertex shaders of a device: declaration, program tokens and the layout drawing reads. Handles
// are odd numbers, never reused, so they cannot be mistaken for a vertex format code (whose lowest
// bit is always clear) or for a deleted shader.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/d3d8/vertexlayout.h"

namespace d3d8 {

struct VertexShader {
  std::vector<VertexElement> declaration;
  std::vector<uint32_t> function;  // vs program tokens; empty for a declaration-only shader
  VertexLayout layout;
  uint32_t usage = 0;
};

class VertexShaderTable {
 public:
  static bool IsHandle(uint32_t value) { return value & 1; }

  uint32_t Add(VertexShader shader);
  bool Remove(uint32_t handle);
  const VertexShader* Find(uint32_t handle) const;
  size_t Count() const { return m_shaders.size(); }

 private:
  std::map<uint32_t, VertexShader> m_shaders;
  uint32_t m_nextSerial = 1;
};

// Checks a token stream: a vertex shader version token no newer than `supported` first, the end
// token last.
bool IsValidShaderFunction(std::span<const uint32_t> tokens, const ShaderVersion& supported);

// The renderer's vertex programs (skinning, snow, rain) are not written as shader instructions: each
// is a token stream that names the program (a version token, a one-word comment holding the name as
// a four-character code, the end token), and a backend that reports vertex shaders implements the
// named program itself.
std::vector<uint32_t> NamedProgramTokens(ShaderVersion version, uint32_t name);
// The name such a stream carries; 0 for any other stream.
uint32_t ProgramName(std::span<const uint32_t> tokens);

}  // namespace d3d8
