"""Writes `<name>_dispatch.cpp`: the automation tables of the dual and
dispatch interfaces and dispinterfaces of a module, and the event invokers
of its dispinterfaces."""

from . import model as m
from .cpp import c_string, dispid_literal, invoker_param_list
from .tables import INVOKE_KINDS

FLAG_NAMES = (("in", "automation::kParamIn"), ("out", "automation::kParamOut"),
              ("retval", "automation::kParamRetval"), ("optional", "automation::kParamOptional"))


def param_flags(p):
    present = {"in": p.direction in ("in", "inout"), "out": p.direction in ("out", "inout"),
               "retval": p.retval, "optional": p.optional}
    names = [cpp for key, cpp in FLAG_NAMES if present[key]]
    return " | ".join(names)


def params_table(symbol, params):
    rows = []
    for p in params:
        iid = p.automation.iid or "nullptr"
        rows.append(f"    {{{c_string(p.name)}, {p.automation.vt}, {param_flags(p)}, {iid}}},")
    return [f"const automation::ParamInfo {symbol}[] = {{"] + rows + ["};"]


def thunk(iface, method):
    args = ", ".join(p.automation.arg.format(a=f"a[{i}]") for i, p in enumerate(method.params))
    arg_array = "VARIANT* a" if method.params else "VARIANT*"
    return (f"[](void* self, {arg_array}) -> HRESULT {{ "
            f"return static_cast<{iface.name}*>(self)->{method.cpp_name}({args}); }}")


def member_row(name, dispid, invkind, count, params_symbol, call):
    return (f"    {{{c_string(name)}, {dispid_literal(dispid)}, {INVOKE_KINDS[invkind]}, {count}, "
            f"{params_symbol}, {call}}},")


def interface_tables(iface):
    """Parameter and member tables of a dual or dispatch interface."""
    out, rows = [], []
    for method in iface.methods:
        if method.not_dispatchable:
            continue  # reachable through the vtable only; see the JSON description
        symbol = "nullptr"
        if method.params:
            symbol = f"k{iface.name}_{method.cpp_name}_params"
            out += params_table(symbol, method.params)
        rows.append(member_row(method.name, method.dispid, method.invkind, len(method.params),
                               symbol, thunk(iface, method)))
    return out, rows


NO_VTABLE = "NoVtableMember"
NO_VTABLE_DEFINITION = [
    "// A dispinterface has no vtable beyond IDispatch: its members are reached",
    "// only through the sink's own Invoke.",
    f"HRESULT {NO_VTABLE}(void*, VARIANT*) {{ return DISP_E_MEMBERNOTFOUND; }}",
    "",
]


def dispinterface_tables(disp):
    """Members of a dispinterface, described for name lookup and argument types."""
    out, rows = [], []
    for prop in disp.properties:
        symbol = f"k{disp.name}_{prop.name}_value"
        iid = prop.automation.iid or "nullptr"
        out += [f"const automation::ParamInfo {symbol}[] = {{",
                f"    {{{c_string(prop.name)}, {prop.automation.vt}, automation::kParamIn, {iid}}},",
                "};"]
        rows.append(member_row(prop.name, prop.dispid, "propget", 0, "nullptr", NO_VTABLE))
        rows.append(member_row(prop.name, prop.dispid, "propput", 1, symbol, NO_VTABLE))
    for method in disp.methods:
        symbol = "nullptr"
        if method.params:
            symbol = f"k{disp.name}_{method.name}_params"
            out += params_table(symbol, method.params)
        rows.append(member_row(method.name, method.dispid, "method", len(method.params),
                               symbol, NO_VTABLE))
    return out, rows


def info_function(owner, base_expr, rows):
    members = f"k{owner.name}_members"
    out = []
    if rows:
        out += [f"const automation::MemberInfo {members}[] = {{"] + rows + ["};"]
    body = [f"const automation::InterfaceInfo& {owner.name}::dispatch_info() {{",
            f"  static const automation::InterfaceInfo info{{{c_string(owner.name)}, &{owner.name}::iid, "
            f"{base_expr}, {members if rows else 'nullptr'}, {len(rows)}}};",
            "  return info;",
            "}"]
    return out, body


def pack_argument(slot, p):
    """Statements that put parameter p into args[slot] of an Invoke call."""
    a = f"args[{slot}]"
    vt = p.automation.vt
    if p.byref:
        return [f"  {a}.vt = {vt} | VT_BYREF;", f"  {a}.byref = {p.name};"]
    if p.type.kind == "base" and p.type.base.field is None:
        return [f"  {a} = {p.name};"]  # VARIANT by value: a shallow copy the caller owns
    return [f"  {a}.vt = {vt};", f"  {a}.{p.automation.field} = {p.name};"]


def invoker(disp, method):
    count = len(method.params)
    out = [f"HRESULT {disp.name}Invoker::{method.name}({invoker_param_list(method)}) {{",
           "  if (!sink) return E_POINTER;"]
    if count:
        out.append(f"  VARIANT args[{count}] = {{}};")
        # DISPPARAMS holds the arguments in reverse order.
        for index, p in enumerate(method.params):
            out += pack_argument(count - 1 - index, p)
        out.append(f"  DISPPARAMS params{{args, nullptr, {count}, 0}};")
    else:
        out.append("  DISPPARAMS params{nullptr, nullptr, 0, 0};")
    out += [f"  return sink->Invoke({dispid_literal(method.dispid)}, GUID_NULL, LOCALE_USER_DEFAULT, "
            "DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);",
            "}"]
    return out


def generate(module, source_name):
    tables, functions = [], []
    for item in module.items:
        if isinstance(item, m.InterfaceModel) and item.dispatch:
            out, rows = interface_tables(item)
            base = item.base
            base_expr = f"&{base.name}::dispatch_info()" if isinstance(base, m.InterfaceModel) \
                else "nullptr"
        elif isinstance(item, m.DispInterfaceModel):
            out, rows = dispinterface_tables(item)
            base_expr = "nullptr"
            for method in item.methods:
                functions += [""] + invoker(item, method)
        else:
            continue
        members, body = info_function(item, base_expr, rows)
        tables += out + members
        functions += [""] + body
    lines = [f"// Generated by idlc from {source_name}; do not edit.",
             f"#include <{module.include}>",
             "",
             "#include <automation/dispatch_table.h>"]
    if any(isinstance(item, m.DispInterfaceModel) for item in module.items):
        tables = NO_VTABLE_DEFINITION + tables
    if tables:
        lines += ["", "namespace {", ""] + tables + ["", "}  // namespace"]
    lines += functions
    return "\n".join(lines) + "\n"
