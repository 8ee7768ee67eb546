// The page-setup dialog: paper, orientation, margins and printer, as a modal
// dialog of our own.
//
// PSD_RETURNDEFAULT shows nothing: it makes the default printer's DEVMODE
// and DEVNAMES blocks (both must be null on entry) and its paper size.
// Otherwise the dialog comes from the built-in template, or with
// PSD_ENABLEPAGESETUPTEMPLATE from the dialog resource lpPageSetupTemplateName
// of hInstance (see user/resources.h). The dialog fills whichever of the
// standard controls the template has: the paper list 1137 (the paper sizes
// the printer takes), the source list 1138, the orientation radio buttons
// 1056 (portrait) and 1057 (landscape), the margin edits 1155 left, 1156 top,
// 1157 right and 1158 bottom (whole millimetres), the printer button 1026
// (a choice among the printers) and OK and Cancel.
//
// With PSD_ENABLEPAGESETUPHOOK every message goes to the hook first, after the
// dialog's own WM_INITDIALOG handling (its lParam is the PAGESETUPDLGW); a
// hook answer other than 0 means the hook handled the message and the
// dialog's own handling is skipped.
//
// OK writes the choice back: new DEVMODE and DEVNAMES blocks when the caller's
// were replaced (the old ones freed), the paper size and the margins in the
// unit of the flags (hundredths of millimetres unless
// PSD_INTHOUSANDTHSOFINCHES). Margins start at rtMargin with PSD_MARGINS,
// else at 25 mm.
#pragma once

#include <gdi/resource.h>
#include <print/printing.h>
#include <user/dialog.h>

using LPPAGESETUPHOOK = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

inline constexpr DWORD PSD_MARGINS = 0x2;
inline constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x4;
inline constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x8;
inline constexpr DWORD PSD_RETURNDEFAULT = 0x400;
inline constexpr DWORD PSD_ENABLEPAGESETUPHOOK = 0x2000;
inline constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x8000;

// The standard controls' ids.
inline constexpr int psd_printer_button = 1026;
inline constexpr int rad_portrait = 1056;
inline constexpr int rad_landscape = 1057;
inline constexpr int rct_sample = 1080;  // 1080-1082: the sample page
inline constexpr int cmb_paper = 1137;
inline constexpr int cmb_source = 1138;
inline constexpr int edt_left = 1155;
inline constexpr int edt_top = 1156;
inline constexpr int edt_right = 1157;
inline constexpr int edt_bottom = 1158;

// CommDlgExtendedError's answers.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
inline constexpr DWORD PDERR_RETDEFFAILURE = 0x1009;

struct PAGESETUPDLGW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  DWORD Flags;
  POINT ptPaperSize;
  RECT rtMinMargin;
  RECT rtMargin;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPAGESETUPHOOK lpfnPageSetupHook;
  void* lpfnPagePaintHook;  // not called
  LPCSTR lpPageSetupTemplateName;
  HGLOBAL hPageSetupTemplate;  // not used
};

// TRUE after OK (or a default printer found); FALSE after Cancel or an
// error, which CommDlgExtendedError then tells (0 for Cancel).
BOOL PageSetupDlgW(PAGESETUPDLGW* setup);
DWORD CommDlgExtendedError();
