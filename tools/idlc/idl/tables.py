"""Fixed tables: the built-in types and the platform interfaces.

Each built-in IDL type maps to its fixed-width C++ type, its automation type
(VARTYPE), the VARIANT field that holds it, and its size and alignment in a
struct (LP64).
"""

from dataclasses import dataclass
from typing import Optional

POINTER_SIZE = 8


@dataclass(frozen=True)
class BaseType:
    cpp: str
    vt: Optional[str]  # None: the type has no VARIANT form
    field: Optional[str]  # VARIANT member holding the value; None: the VARIANT itself
    size: int
    align: int
    automation_header: bool = False  # needs <automation/dispatch.h> for its definition


BASE_TYPES = {
    "long": BaseType("LONG", "VT_I4", "lVal", 4, 4),
    "unsigned long": BaseType("ULONG", "VT_UI4", "ulVal", 4, 4),
    "short": BaseType("SHORT", "VT_I2", "iVal", 2, 2),
    "unsigned short": BaseType("USHORT", "VT_UI2", "uiVal", 2, 2),
    "int": BaseType("INT", "VT_INT", "intVal", 4, 4),
    "unsigned int": BaseType("UINT", "VT_UINT", "uintVal", 4, 4),
    "char": BaseType("char", "VT_I1", "cVal", 1, 1),
    "unsigned char": BaseType("BYTE", "VT_UI1", "bVal", 1, 1),
    "byte": BaseType("BYTE", "VT_UI1", "bVal", 1, 1),
    "float": BaseType("float", "VT_R4", "fltVal", 4, 4),
    "double": BaseType("double", "VT_R8", "dblVal", 8, 8),
    "BSTR": BaseType("BSTR", "VT_BSTR", "bstrVal", 8, 8),
    "VARIANT": BaseType("VARIANT", "VT_VARIANT", None, 16, 8, True),
    "VARIANT_BOOL": BaseType("VARIANT_BOOL", "VT_BOOL", "boolVal", 2, 2),
    "DATE": BaseType("DATE", "VT_DATE", "date", 8, 8),
    "CY": BaseType("CY", "VT_CY", "cyVal", 8, 8, True),
    "HRESULT": BaseType("HRESULT", "VT_ERROR", "scode", 4, 4),
    "SCODE": BaseType("SCODE", "VT_ERROR", "scode", 4, 4),
    "OLE_COLOR": BaseType("OLE_COLOR", "VT_UI4", "ulVal", 4, 4),
    "OLE_HANDLE": BaseType("OLE_HANDLE", "VT_UINT", "uintVal", 4, 4),
    # An interface identifier passed by reference; never a VARIANT.
    "REFIID": BaseType("REFIID", None, None, POINTER_SIZE, POINTER_SIZE),
}

# Types the generated header defines itself because no platform header does.
HEADER_ALIASES = {
    "OLE_COLOR": "ULONG",
    "OLE_HANDLE": "UINT",
}


VT_VALUES = {
    "VT_EMPTY": 0, "VT_I2": 2, "VT_I4": 3, "VT_R4": 4, "VT_R8": 5, "VT_CY": 6, "VT_DATE": 7,
    "VT_BSTR": 8, "VT_DISPATCH": 9, "VT_ERROR": 10, "VT_BOOL": 11, "VT_VARIANT": 12,
    "VT_UNKNOWN": 13, "VT_I1": 16, "VT_UI1": 17, "VT_UI2": 18, "VT_UI4": 19, "VT_INT": 22,
    "VT_UINT": 23, "VT_ARRAY": 0x2000, "VT_BYREF": 0x4000,
}


@dataclass(frozen=True)
class PlatformInterface:
    header: str
    iid: str
    dispatch: bool  # derives from IDispatch
    slots: Optional[int]  # vtable size, for the few an IDL interface may derive from


# Interfaces the platform layer defines; the header is included only when the
# IDL names the interface.
PLATFORM_INTERFACES = {
    "IUnknown": PlatformInterface("com/unknown.h", "00000000-0000-0000-C000-000000000046", False, 3),
    "IClassFactory": PlatformInterface("com/unknown.h", "00000001-0000-0000-C000-000000000046",
                                       False, 5),
    "IDispatch": PlatformInterface("automation/dispatch.h", "00020400-0000-0000-C000-000000000046",
                                   True, 7),
    "IEnumVARIANT": PlatformInterface("automation/enum_variant.h",
                                      "00020404-0000-0000-C000-000000000046", False, None),
    "IConnectionPoint": PlatformInterface("com/connection_point.h",
                                          "B196B286-BAB4-101A-B69C-00AA00341D07", False, None),
    "IConnectionPointContainer": PlatformInterface("com/connection_point.h",
                                                   "B196B284-BAB4-101A-B69C-00AA00341D07",
                                                   False, None),
    "IEnumConnections": PlatformInterface("com/connection_point.h",
                                          "B196B287-BAB4-101A-B69C-00AA00341D07", False, None),
    "IEnumConnectionPoints": PlatformInterface("com/connection_point.h",
                                               "B196B285-BAB4-101A-B69C-00AA00341D07", False, None),
    "IObjectWithSite": PlatformInterface("com/site.h", "FC4801A3-2BA9-11CF-A229-00AA003D7352",
                                         False, None),
    "IPicture": PlatformInterface("ole/picture.h", "7BF80980-BF32-101A-8BBB-00AA00300CAB",
                                  False, None),
    "IPictureDisp": PlatformInterface("ole/picture.h", "7BF80981-BF32-101A-8BBB-00AA00300CAB",
                                      True, None),
    "IFont": PlatformInterface("ole/font.h", "BEF6E002-A874-101A-8BBA-00AA00300CAB", False, None),
    "IFontDisp": PlatformInterface("ole/font.h", "BEF6E003-A874-101A-8BBA-00AA00300CAB",
                                   True, None),
}

@dataclass(frozen=True)
class PlatformStruct:
    header: str
    size: Optional[int]  # None: the layout is the platform's own, not published
    align: Optional[int]
    fields: tuple = ()  # (name, C++ type, offset, size)


LONG_PAIR = (("x", "LONG", 0, 4), ("y", "LONG", 4, 4))
LONG_RECT = (("left", "LONG", 0, 4), ("top", "LONG", 4, 4), ("right", "LONG", 8, 4),
             ("bottom", "LONG", 12, 4))

# Records the platform layer defines (the window system's rectangles and
# messages, picture descriptions); IDL files use them by name.
PLATFORM_TYPES = {
    "RECT": PlatformStruct("gdi/types.h", 16, 4, LONG_RECT),
    "RECTL": PlatformStruct("gdi/types.h", 16, 4, LONG_RECT),
    "POINT": PlatformStruct("gdi/types.h", 8, 4, LONG_PAIR),
    "SIZE": PlatformStruct("gdi/types.h", 8, 4, (("cx", "LONG", 0, 4), ("cy", "LONG", 4, 4))),
    "MSG": PlatformStruct("user/message.h", None, None),
    "PICTDESC": PlatformStruct("ole/picture.h", None, None),
}


def platform_header(name):
    entry = PLATFORM_INTERFACES.get(name) or PLATFORM_TYPES.get(name)
    return entry.header


# Imports of the system's standard IDL files: their definitions are built in.
SYSTEM_IMPORTS = {"unknwn.idl", "wtypes.idl", "objidl.idl", "oaidl.idl", "ocidl.idl",
                  "oleidl.idl"}

# Automatic DISPIDs of members without id(n): MIDL numbers a member of an
# interface at inheritance depth d (IUnknown 0, IDispatch 1, an interface
# deriving from IDispatch 2, ...) that is the k-th function of its interface
# (from 0, counting each accessor of a property) as 0x60000000 + (d << 16) + k.
# A property accessor without id(n) takes the id of an earlier accessor of the
# same property.
AUTO_DISPID_BASE = 0x60000000

INVOKE_KINDS = {
    "method": "DISPATCH_METHOD",
    "propget": "DISPATCH_PROPERTYGET",
    "propput": "DISPATCH_PROPERTYPUT",
    "propputref": "DISPATCH_PROPERTYPUTREF",
}
CPP_PREFIXES = {"method": "", "propget": "get_", "propput": "put_", "propputref": "putref_"}
