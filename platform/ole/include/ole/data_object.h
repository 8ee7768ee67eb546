// Data transfer and change notification: the formats an object renders its
// data in, the sinks told when its data, view or state changes, and the
// interface that hands out the data and takes those sinks.
#pragma once

#include <automation/types.h>
#include <com/unknown.h>
#include <gdi/metafile.h>  // SIZEL

struct IMoniker;
struct IStream;
struct IEnumFORMATETC;

using CLIPFORMAT = WORD;

// A target device for rendering: a size-prefixed block of `tdSize` bytes.
struct DVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  BYTE tdData[1];
};

// Aspects.
inline constexpr DWORD DVASPECT_CONTENT = 1;

// Storage medium kinds.
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_ISTREAM = 4;

// Advise flags.
inline constexpr DWORD ADVF_NODATA = 1;
inline constexpr DWORD ADVF_PRIMEFIRST = 2;
inline constexpr DWORD ADVF_ONLYONCE = 4;

inline constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
inline constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;  // task memory, or null for the screen
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

// Rendered data: nothing (TYMED_NULL) or a stream, the one medium this
// platform has.
struct STGMEDIUM {
  DWORD tymed;
  IStream* pstm;
  IUnknown* pUnkForRelease;
};

// Releases what a medium holds and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

struct IAdviseSink : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x0000010F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual void OnDataChange(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) = 0;
  virtual void OnViewChange(DWORD dwAspect, LONG lindex) = 0;
  virtual void OnRename(IMoniker* pmk) = 0;
  virtual void OnSave() = 0;
  virtual void OnClose() = 0;
};

struct IAdviseSinkEx : IAdviseSink {
  COM_DECLARE_INTERFACE_ID(0x3AF24290, 0x0C96, 0x11CE, 0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8);
  using base_type = IAdviseSink;
  virtual void OnViewStatusChange(DWORD dwViewStatus) = 0;
};

// One advise connection: what it asked for, how, and who is told.
struct STATDATA {
  FORMATETC formatetc;
  DWORD advf;
  IAdviseSink* pAdvSink;  // a reference the receiver releases
  DWORD dwConnection;
};

struct IEnumSTATDATA : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000105, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT Next(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATDATA** ppenum) = 0;
};

struct IDataObject : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
