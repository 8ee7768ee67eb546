// OLE font objects.
#pragma once

#include <automation/dispatch.h>
#include <gdi/types.h>

struct TEXTMETRICOLE;

struct IFont : IUnknown {
  COM_DECLARE_INTERFACE_ID(0xBEF6E002, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IUnknown;
  virtual HRESULT get_Name(BSTR* pName) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Size(CY* pSize) = 0;
  virtual HRESULT put_Size(CY size) = 0;
  virtual HRESULT get_Bold(BOOL* pBold) = 0;
  virtual HRESULT put_Bold(BOOL bold) = 0;
  virtual HRESULT get_Italic(BOOL* pItalic) = 0;
  virtual HRESULT put_Italic(BOOL italic) = 0;
  virtual HRESULT get_Underline(BOOL* pUnderline) = 0;
  virtual HRESULT put_Underline(BOOL underline) = 0;
  virtual HRESULT get_Strikethrough(BOOL* pStrikethrough) = 0;
  virtual HRESULT put_Strikethrough(BOOL strikethrough) = 0;
  virtual HRESULT get_Weight(SHORT* pWeight) = 0;
  virtual HRESULT put_Weight(SHORT weight) = 0;
  virtual HRESULT get_Charset(SHORT* pCharset) = 0;
  virtual HRESULT put_Charset(SHORT charset) = 0;
  virtual HRESULT get_hFont(HFONT* phFont) = 0;
  virtual HRESULT Clone(IFont** ppFont) = 0;
  virtual HRESULT IsEqual(IFont* pFontOther) = 0;
  virtual HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) = 0;
  virtual HRESULT QueryTextMetrics(TEXTMETRICOLE* pTM) = 0;
  virtual HRESULT AddRefHfont(HFONT hFont) = 0;
  virtual HRESULT ReleaseHfont(HFONT hFont) = 0;
  virtual HRESULT SetHdc(HDC hDC) = 0;
};

struct IFontDisp : IDispatch {
  COM_DECLARE_INTERFACE_ID(0xBEF6E003, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
  using base_type = IDispatch;
};
