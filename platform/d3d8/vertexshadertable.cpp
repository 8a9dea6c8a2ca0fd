/*
 * Keeps shaders under odd handles and builds and checks their token streams. A named program is
 * exactly four tokens: version, comment token, name, end token. NamedProgramTokens writes that
 * form and ProgramName reads it back, so the two must change together.
 */
#include "platform/d3d8/vertexshadertable.h"

namespace d3d8 {

namespace {
constexpr uint32_t kVertexShaderVersionTag = 0xFFFE0000;
constexpr uint32_t kEndToken = 0x0000FFFF;
// A comment token: the low word 0xFFFE, the number of comment words in bits 16 to 30.
constexpr uint32_t kCommentToken = 0x0000FFFE;
constexpr uint32_t kNameComment = kCommentToken | 1u << 16;
}  // namespace

uint32_t VertexShaderTable::Add(VertexShader shader) {
  // The shift leaves the lowest bit free for the handle mark: serial 1 gives 3, serial 2 gives 5.
  uint32_t handle = (m_nextSerial++ << 1) | 1;
  m_shaders.emplace(handle, std::move(shader));
  return handle;
}

bool VertexShaderTable::Remove(uint32_t handle) { return m_shaders.erase(handle) == 1; }

const VertexShader* VertexShaderTable::Find(uint32_t handle) const {
  auto it = m_shaders.find(handle);
  return it == m_shaders.end() ? nullptr : &it->second;
}

bool IsValidShaderFunction(std::span<const uint32_t> tokens, const ShaderVersion& supported) {
  // The shortest stream is a version token and an end token.
  if (tokens.size() < 2) return false;
  uint32_t version = tokens[0];
  if ((version & 0xFFFF0000) != kVertexShaderVersionTag) return false;
  if (!supported.AtLeast((version >> 8) & 0xFF, version & 0xFF)) return false;
  return tokens.back() == kEndToken;
}

std::vector<uint32_t> NamedProgramTokens(ShaderVersion version, uint32_t name) {
  return {kVertexShaderVersionTag | (version.major & 0xFF) << 8 | (version.minor & 0xFF), kNameComment, name,
          kEndToken};
}

uint32_t ProgramName(std::span<const uint32_t> tokens) {
  // Any other length is an ordinary program, which has no name.
  if (tokens.size() != 4 || (tokens[0] & 0xFFFF0000) != kVertexShaderVersionTag) return 0;
  return tokens[1] == kNameComment && tokens[3] == kEndToken ? tokens[2] : 0;
}

}  // namespace d3d8
