// Metafiles made from their bytes: enhanced metafiles (records starting with
// an EMR_HEADER) and Windows metafiles (a METAHEADER and its records). Their
// handles live in the one table of drawing objects, so a deleted handle is
// refused everywhere and GetObjectType tells the two kinds apart. Nothing
// here plays a metafile back; the bytes are kept and the header read.
#pragma once

#include <gdi/types.h>

using HMETAFILE = uint32_t;
using HENHMETAFILE = uint32_t;
using SIZEL = SIZE;

inline constexpr DWORD OBJ_METAFILE = 9;
inline constexpr DWORD OBJ_ENHMETAFILE = 12;

inline constexpr DWORD EMR_HEADER = 1;
inline constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF" as stored

// The header record of an enhanced metafile, in file order. A record of the
// first format ends after szlMillimeters (88 bytes); later ones add the pixel
// format (100 bytes) and szlMicrometers (108 bytes).
struct ENHMETAHEADER {
  DWORD iType;       // EMR_HEADER
  DWORD nSize;       // bytes in this record
  RECTL rclBounds;   // device units, inclusive
  RECTL rclFrame;    // 0.01 mm, inclusive
  DWORD dSignature;  // ENHMETA_SIGNATURE
  DWORD nVersion;
  DWORD nBytes;  // bytes in the whole metafile
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;    // UTF-16 units of the description
  DWORD offDescription;  // its offset from the start of this record
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);

// An enhanced metafile from `size` bytes, copied. Refused (0) unless the
// bytes start with a header record of type EMR_HEADER and the signature,
// whose size (at least 88 bytes, a multiple of 4) and description lie inside
// the record, and whose nBytes covers the record and lies inside `size`.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes);
// With a null `header`, the size of the header record; otherwise copies as
// much of the record as `size` allows and returns the bytes copied. 0 for a
// handle that is not an enhanced metafile.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

// A Windows metafile from `size` bytes, copied (without a placeable header).
// Refused (0) unless the METAHEADER has type 1 (memory) or 2 (disk), a header
// size of 9 words, version 0x100 or 0x300, and a total size in words that
// covers the header and lies inside `size`.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes);
BOOL DeleteMetaFile(HMETAFILE metafile);
