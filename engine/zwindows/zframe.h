// A nine-piece frame of any size: four corners, four stretched edges and a stretched middle, each
// drawn with the texture of a piece object (a picture's first sprite, else the texture of the piece
// primitive's material). The piece size is the pieces' width; the frame's width and height are the
// inside, between the corners. A frame without pieces, or whose pieces have no width, draws nothing.
#pragma once

#include "engine/zwindows/zwinobj.h"

class ZFRAME : public ZWINOBJ {
 public:
  static constexpr int PieceCount = 9;
  static constexpr s32 DefaultPieceSize = 8;
  static constexpr s32 DefaultSize = 100;

  using ZWINOBJ::ZWINOBJ;

  // After the window object: width, height and the nine piece references.
  bool Save(ZSaveGame* writer) override;
  bool Load(ZLoadGame* reader) override;
  void ReadProperties(DBLK* block) override;
  void CopyFrom(ZGEOM* other) override;
  // The window object's reset, then the frame built.
  void Reset() override;

  // Builds the frame anew when either differs from the stored size.
  virtual void SetFrameSize(s32 width, s32 height);
  virtual void Build();

  u32 GetPiece(int n) const { return m_pieces[n]; }
  s32 GetPieceSize() const { return m_pieceSize; }
  s32 GetFrameWidth() const { return m_width; }
  s32 GetFrameHeight() const { return m_height; }

 private:
  // The texture a piece is drawn with; 0 without one.
  static u32 TextureOfPiece(ZGEOM* piece);

  u32 m_pieces[PieceCount] = {};
  s32 m_pieceSize = DefaultPieceSize;
  s32 m_width = DefaultSize;
  s32 m_height = DefaultSize;
};
