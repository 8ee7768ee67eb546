"""Writes `<name>.json`: a complete machine-readable description of a module
for the generators that build on it (cross-process proxies and stubs, the
page-script bridge).

Interfaces have kind "dual" (the dual attribute), "dispatch" (derived from
IDispatch without it), "custom" or "dispinterface". Method slots count from
the start of the vtable (IUnknown takes 3, IDispatch 7). A parameter's
direction is "in", "out" or "inout"; size_is and length_is list one entry per
pointer level, outermost first (null where a level has none). Struct offsets
and sizes are those of the C++ layout the header asserts. Methods of
automation interfaces say whether they are in the dispatch table
("dispatchable") and why not.
"""

import json

from . import model as m
from .syntax import CppQuote


def describe_type(t):
    out = {"idl": t.idl, "cpp": t.cpp, "kind": t.kind, "name": t.name, "pointers": t.pointers}
    if t.kind == "interface":
        out.update({"iid": t.base.iid, "dispatch": t.base.dispatch, "origin": t.base.origin})
    elif t.kind == "safearray":
        out["element"] = describe_type(t.element)
    elif t.kind == "base":
        out["vt"] = t.base.vt
    elif t.kind == "struct":
        out["origin"] = t.base.origin if isinstance(t.base, m.PlatformStructRef) else "idl"
    return out


def describe_param(p):
    return {
        "name": p.name,
        "type": describe_type(p.type),
        "direction": p.direction,
        "retval": p.retval,
        "optional": p.optional,
        "defaultvalue": p.default,
        "size_is": p.size_is,
        "length_is": p.length_is,
        "iid_is": p.iid_is,
        "attributes": m.attr_values(p.attrs),
        "vt": p.automation.vt if p.automation else None,
        "vt_value": p.automation.vt_value if p.automation else None,
        "byref": p.byref,
    }


def describe_method(method, dispatch_owner):
    out = {
        "name": method.name,
        "cpp_name": method.cpp_name,
        "slot": method.slot,
        "dispid": method.dispid,
        "invkind": method.invkind,
        "return": describe_type(method.ret),
        "attributes": m.attr_values(method.attrs),
        "params": [describe_param(p) for p in method.params],
    }
    if dispatch_owner:
        reason = method.not_dispatchable
        out["dispatchable"] = reason is None
        if reason:
            out["not_dispatchable"] = reason
    return out


def describe_interface(iface):
    return {
        "name": iface.name,
        "iid": iface.iid,
        "base": iface.base.name,
        "kind": iface.kind,
        "dispatch": iface.dispatch,
        "attributes": m.attr_values(iface.attrs),
        "first_slot": iface.first_slot,
        "slot_count": iface.slots,
        "methods": [describe_method(x, iface.dispatch) for x in iface.methods],
    }


def describe_dispinterface(disp):
    return {
        "name": disp.name,
        "iid": disp.iid,
        "base": "IDispatch",
        "kind": "dispinterface",
        "attributes": m.attr_values(disp.attrs),
        "properties": [{"name": p.name, "dispid": p.dispid, "type": describe_type(p.type),
                        "vt": p.automation.vt, "attributes": m.attr_values(p.attrs)}
                       for p in disp.properties],
        "methods": [describe_method(x, True) for x in disp.methods],
    }


def describe_enum(enum):
    return {"name": enum.name, "typedef": enum.alias, "attributes": m.attr_values(enum.attrs),
            "values": [{"name": n, "value": v} for n, v in enum.values]}


def describe_struct(struct):
    return {
        "name": struct.name, "typedef": struct.alias, "size": struct.size, "align": struct.align,
        "attributes": m.attr_values(struct.attrs),
        "fields": [{"name": f.name, "type": describe_type(f.type), "array": f.array,
                    "offset": f.offset, "size": f.size} for f in struct.fields],
    }


def describe_platform_type(name, entry):
    return {"name": name, "header": entry.header, "size": entry.size, "align": entry.align,
            "fields": [{"name": f[0], "cpp": f[1], "offset": f[2], "size": f[3]}
                       for f in entry.fields]}


def describe_coclass(coclass):
    return {
        "name": coclass.name, "clsid": coclass.clsid, "attributes": m.attr_values(coclass.attrs),
        "interfaces": [{"name": ref.name, "kind": kind, "iid": ref.iid,
                        "default": "default" in attrs, "source": "source" in attrs,
                        "restricted": "restricted" in attrs}
                       for kind, ref, attrs in coclass.members],
    }


SECTIONS = (
    ("interfaces", m.InterfaceModel, describe_interface),
    ("dispinterfaces", m.DispInterfaceModel, describe_dispinterface),
    ("enums", m.EnumModel, describe_enum),
    ("structs", m.StructModel, describe_struct),
    ("coclasses", m.CoclassModel, describe_coclass),
)


def generate(module, source_name):
    out = {
        "source": source_name,
        "header": module.include,
        "imports": [{"header": imp.include, "json": f"{imp.dirname}/{imp.stem}.json"}
                    for imp in module.imports],
        "platform_interfaces": [{"name": n, "header": m.PLATFORM_INTERFACES[n].header,
                                 "iid": m.PLATFORM_INTERFACES[n].iid}
                                for n in module.platform_used if n in m.PLATFORM_INTERFACES],
        "platform_types": [describe_platform_type(n, m.PLATFORM_TYPES[n])
                           for n in module.platform_used if n in m.PLATFORM_TYPES],
        "external_interfaces": [e.name for e in module.externals],
        "cpp_quotes": [item.text for item in module.items if isinstance(item, CppQuote)],
    }
    for key, cls, describe in SECTIONS:
        out[key] = [describe(item) for item in module.items if isinstance(item, cls)]
    lib = module.library
    out["library"] = None if lib is None else {
        "name": lib.name, "uuid": lib.uuid, "attributes": m.attr_values(lib.attrs)}
    return json.dumps(out, indent=1) + "\n"
