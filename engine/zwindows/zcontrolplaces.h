// Arrow-key neighbours by where controls show on screen. A control's place is the first line of its
// first text (the text of its normal look), or its own position when it shows no text, in the frame
// of the window system; a text an alignment moved back stands where it is drawn.
//
// Each control's neighbour in a direction is the nearest control that lies that way: ahead of it by
// at least a pixel (left edges for Left and Right, lines for Up and Down) and no further to the side
// than twice as far as ahead. To the side is the gap between the two lines (Left and Right) or
// between the two texts' spans across (Up and Down, none where they overlap), and it counts twice,
// so a control in line wins over a nearer one off the line. Where nothing lies that way the
// neighbour is none: the arrows do not wrap around.
#pragma once

class ZCONTROL;

class ZControlPlaces {
 public:
  // Where a control shows: the span of its text's first line across, and the line's top.
  struct Place {
    float left, right, top;
  };

  // The control's place in the window system's frame.
  static Place PlaceOf(ZCONTROL* control);
  // Sets the four neighbours of each listed control among the listed ones; null entries are skipped.
  static void LinkByPlace(ZCONTROL* const* controls, int count);
  // The listed control nearest that lies in the direction (ZCONTROL::NEIGHBOUR_LEFT to _DOWN) from
  // the place; null for none.
  static ZCONTROL* NearestToward(const Place& from, int direction, ZCONTROL* const* controls, int count);
};
