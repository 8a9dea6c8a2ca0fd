// Records one frame of the GL device's calls, with copies of the data they point at, so that the same
// frame can be sent again straight to OpenGL: the reference the device layer's overhead is measured
// against. The device's entry point table is swapped for recording wrappers while a frame is captured.
//
// Vertices and indices from client memory are copied at each draw (the range its indices reach);
// buffer objects and textures are used again as they stand in the context. A frame that creates or
// deletes GL objects or uploads textures cannot be sent again alike: it counts as incomplete and the
// caller captures another.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d8/glapi.h"

namespace glcapture {

using d3d8::GlApi;

class GlFrameCapture {
 public:
  using Call = std::function<void(const GlApi&)>;

  // Swaps the table's entry points for recording ones until End.
  void Begin(GlApi* table);
  void End();
  // True when every call of the frame could be recorded.
  bool Complete() const { return m_complete; }
  size_t CallCount() const { return m_calls.size(); }
  size_t DrawCount() const { return m_draws; }
  void Replay(const GlApi& gl) const {
    for (const Call& call : m_calls) call(gl);
  }

  // Used by the recording entry points.
  static GlFrameCapture* Active() { return s_active; }
  static const GlApi& Real() { return s_real; }
  void Add(Call call) { m_calls.push_back(std::move(call)); }
  void MarkIncomplete() { m_complete = false; }
  void BindBuffer(GLenum target, GLuint buffer);
  void EnableClientState(GLenum array, bool on);
  void ClientActiveTexture(GLenum unit) { m_clientUnit = unit - GL_TEXTURE0; }
  void Pointer(GLenum array, GLint size, GLenum type, GLsizei stride, const void* pointer);
  void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

 private:
  static constexpr int TexCoordSlot = 3, Slots = TexCoordSlot + 8;
  struct ClientArray {
    bool fromMemory = false, enabled = false;
    GLenum array = 0;
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    const uint8_t* pointer = nullptr;
  };
  int Slot(GLenum array) const;
  void CopyClientArray(int slot, uint32_t vertices);

  inline static GlFrameCapture* s_active = nullptr;
  inline static GlApi s_real;
  GlApi* m_table = nullptr;
  std::vector<Call> m_calls;
  bool m_complete = true;
  size_t m_draws = 0;
  GLuint m_arrayBuffer = 0, m_elementBuffer = 0;
  uint32_t m_clientUnit = 0;
  std::array<ClientArray, Slots> m_arrays{};
};

namespace detail {

inline size_t TypeSize(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
      return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
      return 2;
    case GL_DOUBLE:
      return 8;
    default:
      return 4;
  }
}

// How many floats a vector-valued state call reads for its parameter name.
inline size_t FloatCount(GLenum pname) {
  switch (pname) {
    case GL_SPOT_DIRECTION:
      return 3;
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_POSITION:
    case GL_FOG_COLOR:
    case GL_TEXTURE_ENV_COLOR:
    case GL_TEXTURE_BORDER_COLOR:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_OBJECT_PLANE:
    case GL_EYE_PLANE:
      return 4;
    default:
      return 1;
  }
}

template <auto Member, typename Fn>
struct Recorded;

// Records the call with its arguments as they are (values only).
template <auto Member, typename R, typename... A>
struct Recorded<Member, R (*)(A...)> {
  static R Call(A... a) {
    GlFrameCapture::Active()->Add([=](const GlApi& gl) { (gl.*Member)(a...); });
    return (GlFrameCapture::Real().*Member)(a...);
  }
};

// Passes the call on without recording it: queries, and calls whose effect a replay must not repeat.
template <auto Member, typename Fn>
struct Unrecorded;
template <auto Member, typename R, typename... A>
struct Unrecorded<Member, R (*)(A...)> {
  static R Call(A... a) { return (GlFrameCapture::Real().*Member)(a...); }
};

// Passes the call on and marks the frame as not replayable.
template <auto Member, typename Fn>
struct Unreplayable;
template <auto Member, typename R, typename... A>
struct Unreplayable<Member, R (*)(A...)> {
  static R Call(A... a) {
    GlFrameCapture::Active()->MarkIncomplete();
    return (GlFrameCapture::Real().*Member)(a...);
  }
};

// A call with a leading enum and a parameter name whose floats are copied.
template <auto Member>
void RecordFloats(GLenum target, GLenum pname, const GLfloat* values) {
  std::array<GLfloat, 4> copy{};
  std::memcpy(copy.data(), values, FloatCount(pname) * sizeof(GLfloat));
  GlFrameCapture::Active()->Add([=](const GlApi& gl) { (gl.*Member)(target, pname, copy.data()); });
  (GlFrameCapture::Real().*Member)(target, pname, values);
}

}  // namespace detail

inline void GlFrameCapture::Begin(GlApi* table) {
  using namespace detail;
  m_table = table;
  s_real = *table;
  s_active = this;
  m_calls.clear();
  m_complete = true;
  m_draws = 0;
  m_arrays = {};
  m_arrays[0].enabled = true;  // the device keeps the position array on
  m_clientUnit = 0;
  GLint bound = 0;
  s_real.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  m_arrayBuffer = GLuint(bound);
  s_real.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
  m_elementBuffer = GLuint(bound);

#define LW_RECORD(name) table->name = &Recorded<&GlApi::name, decltype(table->name)>::Call;
  LW_GL_REQUIRED_FUNCTIONS(LW_RECORD)
#undef LW_RECORD
  // Queries are passed on unrecorded; creating, deleting and uploading mark the frame incomplete.
  // clang-format off
#define LW_PASS(name) table->name = &Unrecorded<&GlApi::name, decltype(table->name)>::Call
  LW_PASS(GetString); LW_PASS(GetIntegerv); LW_PASS(GetFloatv); LW_PASS(GetError); LW_PASS(ReadPixels);
  LW_PASS(Finish); LW_PASS(CheckFramebufferStatus);
#undef LW_PASS
#define LW_UNREPLAYABLE(name) table->name = &Unreplayable<&GlApi::name, decltype(table->name)>::Call
  LW_UNREPLAYABLE(GenTextures); LW_UNREPLAYABLE(DeleteTextures); LW_UNREPLAYABLE(TexImage2D);
  LW_UNREPLAYABLE(CompressedTexImage2D); LW_UNREPLAYABLE(GenBuffers); LW_UNREPLAYABLE(DeleteBuffers);
  LW_UNREPLAYABLE(GenFramebuffers); LW_UNREPLAYABLE(DeleteFramebuffers); LW_UNREPLAYABLE(GenRenderbuffers);
  LW_UNREPLAYABLE(DeleteRenderbuffers); LW_UNREPLAYABLE(RenderbufferStorage);
#undef LW_UNREPLAYABLE
  // clang-format on

  table->LoadMatrixf = [](const GLfloat* m) {
    std::array<GLfloat, 16> copy;
    std::memcpy(copy.data(), m, sizeof copy);
    Active()->Add([=](const GlApi& gl) { gl.LoadMatrixf(copy.data()); });
    s_real.LoadMatrixf(m);
  };
  table->Lightfv = &RecordFloats<&GlApi::Lightfv>;
  table->Materialfv = &RecordFloats<&GlApi::Materialfv>;
  table->TexEnvfv = &RecordFloats<&GlApi::TexEnvfv>;
  table->TexGenfv = &RecordFloats<&GlApi::TexGenfv>;
  table->TexParameterfv = &RecordFloats<&GlApi::TexParameterfv>;
  table->Fogfv = [](GLenum pname, const GLfloat* values) {
    std::array<GLfloat, 4> copy{};
    std::memcpy(copy.data(), values, FloatCount(pname) * sizeof(GLfloat));
    Active()->Add([=](const GlApi& gl) { gl.Fogfv(pname, copy.data()); });
    s_real.Fogfv(pname, values);
  };
  table->LightModelfv = [](GLenum pname, const GLfloat* values) {
    std::array<GLfloat, 4> copy{};
    std::memcpy(copy.data(), values, FloatCount(pname) * sizeof(GLfloat));
    Active()->Add([=](const GlApi& gl) { gl.LightModelfv(pname, copy.data()); });
    s_real.LightModelfv(pname, values);
  };
  table->BufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    auto copy = std::make_shared<std::vector<uint8_t>>();
    if (data) copy->assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    Active()->Add(
        [=](const GlApi& gl) { gl.BufferData(target, size, data ? copy->data() : nullptr, usage); });
    s_real.BufferData(target, size, data, usage);
  };
  table->BufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(data),
                                                       static_cast<const uint8_t*>(data) + size);
    Active()->Add([=](const GlApi& gl) { gl.BufferSubData(target, offset, size, copy->data()); });
    s_real.BufferSubData(target, offset, size, data);
  };
  table->BindBuffer = [](GLenum target, GLuint buffer) { Active()->BindBuffer(target, buffer); };
  table->EnableClientState = [](GLenum array) { Active()->EnableClientState(array, true); };
  table->DisableClientState = [](GLenum array) { Active()->EnableClientState(array, false); };
  table->ClientActiveTexture = [](GLenum unit) {
    Active()->ClientActiveTexture(unit);
    Active()->Add([=](const GlApi& gl) { gl.ClientActiveTexture(unit); });
    s_real.ClientActiveTexture(unit);
  };
  table->VertexPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
    Active()->Pointer(GL_VERTEX_ARRAY, size, type, stride, p);
  };
  table->NormalPointer = [](GLenum type, GLsizei stride, const void* p) {
    Active()->Pointer(GL_NORMAL_ARRAY, 3, type, stride, p);
  };
  table->ColorPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
    Active()->Pointer(GL_COLOR_ARRAY, size, type, stride, p);
  };
  table->TexCoordPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
    Active()->Pointer(GL_TEXTURE_COORD_ARRAY, size, type, stride, p);
  };
  table->DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
    Active()->DrawElements(mode, count, type, indices);
  };
}

inline void GlFrameCapture::End() {
  if (m_table) *m_table = s_real;
  m_table = nullptr;
  s_active = nullptr;
}

inline int GlFrameCapture::Slot(GLenum array) const {
  switch (array) {
    case GL_VERTEX_ARRAY:
      return 0;
    case GL_NORMAL_ARRAY:
      return 1;
    case GL_COLOR_ARRAY:
      return 2;
    case GL_TEXTURE_COORD_ARRAY:
      return m_clientUnit < 8 ? TexCoordSlot + int(m_clientUnit) : -1;
    default:
      return -1;
  }
}

inline void GlFrameCapture::BindBuffer(GLenum target, GLuint buffer) {
  if (target == GL_ARRAY_BUFFER) m_arrayBuffer = buffer;
  if (target == GL_ELEMENT_ARRAY_BUFFER) m_elementBuffer = buffer;
  Add([=](const GlApi& gl) { gl.BindBuffer(target, buffer); });
  s_real.BindBuffer(target, buffer);
}

inline void GlFrameCapture::EnableClientState(GLenum array, bool on) {
  int slot = Slot(array);
  if (slot >= 0) m_arrays[size_t(slot)].enabled = on;
  Add([=](const GlApi& gl) { on ? gl.EnableClientState(array) : gl.DisableClientState(array); });
  on ? s_real.EnableClientState(array) : s_real.DisableClientState(array);
}

// Arrays in buffer objects are recorded as they come; arrays in client memory are pointed at a copy
// made when a draw uses them.
inline void GlFrameCapture::Pointer(GLenum array, GLint size, GLenum type, GLsizei stride,
                                    const void* pointer) {
  int slot = Slot(array);
  if (slot < 0) return MarkIncomplete();
  ClientArray& a = m_arrays[size_t(slot)];
  a = {m_arrayBuffer == 0, a.enabled, array, size, type, stride, static_cast<const uint8_t*>(pointer)};
  if (!a.fromMemory) {
    Add([a](const GlApi& gl) {
      switch (a.array) {
        case GL_VERTEX_ARRAY:
          return gl.VertexPointer(a.size, a.type, a.stride, a.pointer);
        case GL_NORMAL_ARRAY:
          return gl.NormalPointer(a.type, a.stride, a.pointer);
        case GL_COLOR_ARRAY:
          return gl.ColorPointer(a.size, a.type, a.stride, a.pointer);
        default:
          return gl.TexCoordPointer(a.size, a.type, a.stride, a.pointer);
      }
    });
  }
  switch (array) {
    case GL_VERTEX_ARRAY:
      return s_real.VertexPointer(size, type, stride, pointer);
    case GL_NORMAL_ARRAY:
      return s_real.NormalPointer(type, stride, pointer);
    case GL_COLOR_ARRAY:
      return s_real.ColorPointer(size, type, stride, pointer);
    default:
      return s_real.TexCoordPointer(size, type, stride, pointer);
  }
}

inline void GlFrameCapture::CopyClientArray(int slot, uint32_t vertices) {
  const ClientArray& a = m_arrays[size_t(slot)];
  size_t element = size_t(a.size) * detail::TypeSize(a.type);
  size_t stride = a.stride ? size_t(a.stride) : element;
  auto copy =
      std::make_shared<std::vector<uint8_t>>(a.pointer, a.pointer + stride * (vertices - 1) + element);
  uint32_t unit = slot >= TexCoordSlot ? uint32_t(slot - TexCoordSlot) : 0;
  uint32_t current = m_clientUnit;
  Add([a, copy, unit, current, slot](const GlApi& gl) {
    if (slot >= TexCoordSlot) gl.ClientActiveTexture(GL_TEXTURE0 + unit);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    switch (a.array) {
      case GL_VERTEX_ARRAY:
        gl.VertexPointer(a.size, a.type, a.stride, copy->data());
        break;
      case GL_NORMAL_ARRAY:
        gl.NormalPointer(a.type, a.stride, copy->data());
        break;
      case GL_COLOR_ARRAY:
        gl.ColorPointer(a.size, a.type, a.stride, copy->data());
        break;
      default:
        gl.TexCoordPointer(a.size, a.type, a.stride, copy->data());
    }
    if (slot >= TexCoordSlot) gl.ClientActiveTexture(GL_TEXTURE0 + current);
  });
}

inline void GlFrameCapture::DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ++m_draws;
  bool clientArrays = std::any_of(m_arrays.begin(), m_arrays.end(),
                                  [](const ClientArray& a) { return a.enabled && a.fromMemory; });
  if (clientArrays && m_elementBuffer) {
    // The vertex range would have to be read back from the index buffer.
    MarkIncomplete();
  } else if (count > 0) {
    std::shared_ptr<std::vector<uint8_t>> indexCopy;
    if (!m_elementBuffer) {
      auto bytes = static_cast<const uint8_t*>(indices);
      indexCopy =
          std::make_shared<std::vector<uint8_t>>(bytes, bytes + size_t(count) * detail::TypeSize(type));
    }
    if (clientArrays) {
      uint32_t highest = 0;
      for (GLsizei i = 0; i < count; ++i) {
        uint32_t index = type == GL_UNSIGNED_INT ? reinterpret_cast<const uint32_t*>(indices)[i]
                                                 : reinterpret_cast<const uint16_t*>(indices)[i];
        highest = std::max(highest, index);
      }
      for (int slot = 0; slot < Slots; ++slot) {
        if (m_arrays[size_t(slot)].enabled && m_arrays[size_t(slot)].fromMemory)
          CopyClientArray(slot, highest + 1);
      }
      GLuint bound = m_arrayBuffer;
      Add([=](const GlApi& gl) { gl.BindBuffer(GL_ARRAY_BUFFER, bound); });
    }
    Add([=](const GlApi& gl) {
      gl.DrawElements(mode, count, type, indexCopy ? indexCopy->data() : indices);
    });
  }
  s_real.DrawElements(mode, count, type, indices);
}

}  // namespace glcapture
