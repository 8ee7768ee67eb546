// A recording DC for tests: a memory DC that also logs every call made on it,
// with the arguments and the drawing state at the time of the call, so a
// renderer can be checked for the calls it makes apart from the pixels they
// produce. Drawing still happens on the selected bitmap.
#pragma once

#include <gdi/objects.h>

#include <string>
#include <vector>

struct RecordedState {
  LOGPEN pen;
  LOGBRUSH brush;
  HFONT font;
  int bk_mode;
  COLORREF bk_color;
  COLORREF text_color;
  int rop2;
  int poly_fill_mode;
  POINT viewport_org;
  POINT window_org;
  bool clipped;            // false: no clip region
  std::vector<RECT> clip;  // device coordinates
};

struct RecordedCall {
  std::string function;       // "Polygon", "SetBkMode", ...
  std::vector<int32_t> args;  // the integer arguments in order (a rectangle as four values)
  std::vector<POINT> points;  // the points of point-list calls
  std::u16string text;        // the text of text calls
  RecordedState state;        // the state when the call was made, before it took effect
};

HDC CreateRecordingDC();
// The calls made on a recording DC so far (empty for any other DC).
std::vector<RecordedCall> GetRecordedCalls(HDC dc);
void ClearRecordedCalls(HDC dc);
