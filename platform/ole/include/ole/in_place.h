// In-place activation: how an object placed in a container's window talks
// with the container's site, frame and document window while it is active,
// with or without a window of its own.
#pragma once

#include <ole/data_object.h>
#include <user/message.h>

struct IDropTarget;

using HACCEL = uint32_t;
using HOLEMENU = uint32_t;
using BORDERWIDTHS = RECT;
using LPCBORDERWIDTHS = const RECT*;

struct OLEMENUGROUPWIDTHS {
  LONG width[6];
};

struct OLEINPLACEFRAMEINFO {
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

// OnInPlaceActivateEx flags.
inline constexpr DWORD ACTIVATE_WINDOWLESS = 1;

struct IOleWindow : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000114, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  COM_DECLARE_INTERFACE_ID(0x00000113, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleWindow;
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  COM_DECLARE_INTERFACE_ID(0x1C2056CC, 0x5EF4, 0x101B, 0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29);
  using base_type = IOleInPlaceObject;
  // S_OK when the object handled the message (result in *plResult), S_FALSE
  // when the container should handle it.
  virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
  virtual HRESULT GetDropTarget(IDropTarget** ppDropTarget) = 0;
};

struct IOleInPlaceUIWindow;

struct IOleInPlaceActiveObject : IOleWindow {
  COM_DECLARE_INTERFACE_ID(0x00000117, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleWindow;
  // S_OK when the object translated the message, S_FALSE when not.
  virtual HRESULT TranslateAccelerator(MSG* lpmsg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL fActivate) = 0;
  virtual HRESULT ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fFrameWindow) = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;
};

struct IOleInPlaceUIWindow : IOleWindow {
  COM_DECLARE_INTERFACE_ID(0x00000115, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleWindow;
  virtual HRESULT GetBorder(RECT* lprectBorder) = 0;
  virtual HRESULT RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
  virtual HRESULT SetBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
  // The active object, or null when none is.
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) = 0;
};

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  COM_DECLARE_INTERFACE_ID(0x00000116, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleInPlaceUIWindow;
  virtual HRESULT InsertMenus(HMENU hmenuShared, OLEMENUGROUPWIDTHS* lpMenuWidths) = 0;
  virtual HRESULT SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) = 0;
  virtual HRESULT RemoveMenus(HMENU hmenuShared) = 0;
  virtual HRESULT SetStatusText(LPCOLESTR pszStatusText) = 0;
  virtual HRESULT EnableModeless(BOOL fEnable) = 0;
  virtual HRESULT TranslateAccelerator(MSG* lpmsg, WORD wID) = 0;
};

// The container's side of in-place activation.
struct IOleInPlaceSite : IOleWindow {
  COM_DECLARE_INTERFACE_ID(0x00000119, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IOleWindow;
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // The frame and document window (each may come back null), the object's
  // position and clip rectangles in the container's window.
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, RECT* lprcPosRect,
                                   RECT* lprcClipRect, OLEINPLACEFRAMEINFO* lpFrameInfo) = 0;
  virtual HRESULT Scroll(SIZE scrollExtant) = 0;
  virtual HRESULT OnUIDeactivate(BOOL fUndoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(LPCRECT lprcPosRect) = 0;
};

struct IOleInPlaceSiteEx : IOleInPlaceSite {
  COM_DECLARE_INTERFACE_ID(0x9C2CAD80, 0x3424, 0x11CF, 0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8);
  using base_type = IOleInPlaceSite;
  virtual HRESULT OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) = 0;
  virtual HRESULT OnInPlaceDeactivateEx(BOOL fNoRedraw) = 0;
  virtual HRESULT RequestUIActivate() = 0;
};

// A site that hosts objects without windows: it lends them its window's
// device context, capture, focus and invalidation.
struct IOleInPlaceSiteWindowless : IOleInPlaceSiteEx {
  COM_DECLARE_INTERFACE_ID(0x922EADA0, 0x3424, 0x11CF, 0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8);
  using base_type = IOleInPlaceSiteEx;
  // S_OK when the object may activate without a window.
  virtual HRESULT CanWindowlessActivate() = 0;
  virtual HRESULT GetCapture() = 0;
  virtual HRESULT SetCapture(BOOL fCapture) = 0;
  virtual HRESULT GetFocus() = 0;
  virtual HRESULT SetFocus(BOOL fFocus) = 0;
  virtual HRESULT GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) = 0;
  virtual HRESULT ReleaseDC(HDC hDC) = 0;
  virtual HRESULT InvalidateRect(LPCRECT pRect, BOOL fErase) = 0;
  virtual HRESULT InvalidateRgn(HRGN hRGN, BOOL fErase) = 0;
  virtual HRESULT ScrollRect(INT dx, INT dy, LPCRECT pRectScroll, LPCRECT pRectClip) = 0;
  virtual HRESULT AdjustRect(RECT* prc) = 0;
  virtual HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) = 0;
};
