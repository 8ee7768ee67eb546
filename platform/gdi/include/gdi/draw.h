// Drawing primitives. Everything is aliased and exact: on an indexed surface a
// colour becomes the index of the first colour-table entry equal to it, or
// else of the nearest entry, and raster operations work on pixel values.
// Right and bottom edges of filled shapes are left out; a cosmetic pen leaves
// out the last pixel of each line. Every primitive clips before it steps, so
// coordinates far outside the surface cost nothing extra.
#pragma once

#include <gdi/types.h>

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline with the pen, inside with the brush; with PS_NULL the shape is one
// pixel smaller in width and height.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
