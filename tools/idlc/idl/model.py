"""Semantic analysis: resolves names and types, lays out structs, numbers
vtable slots and DISPIDs, and checks the rules of the subset.

The result is one Module per IDL file; imported files become Modules of
their own that the importing one looks names up in.
"""

import os
import re
from dataclasses import dataclass, field
from typing import Optional

from .errors import IdlError
from .parser import parse_text
from . import syntax as s
from .tables import (AUTO_DISPID_BASE, BASE_TYPES, HEADER_ALIASES, PLATFORM_INTERFACES,
                     PLATFORM_TYPES, POINTER_SIZE, SYSTEM_IMPORTS, CPP_PREFIXES, VT_VALUES)

GUID_PATTERN = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
                          r"[0-9A-Fa-f]{12}$")


# -- models ------------------------------------------------------------------

@dataclass
class PlatformRef:
    """An interface the platform layer defines (IUnknown, IDispatch, ...)."""
    name: str
    header: str
    iid: str
    dispatch: bool
    slots: Optional[int]
    origin: str = "platform"

    @property
    def depth(self):
        return {"IUnknown": 0}.get(self.name, 1)


@dataclass
class PlatformStructRef:
    """A record the platform layer defines (RECT, POINT, MSG, ...)."""
    name: str
    header: str
    size: Optional[int]
    align: Optional[int]
    fields: tuple
    origin: str = "platform"


@dataclass
class ExternalRef:
    """An interface the IDL names but neither defines nor imports."""
    name: str
    iid: Optional[str] = None
    dispatch: bool = False
    origin: str = "external"


@dataclass
class Type:
    kind: str  # "base", "enum", "struct", "interface", "safearray", "void"
    idl: str  # as written, with pointers
    cpp_base: str  # C++ spelling of the type without the written pointers
    pointers: int
    base: object = None  # BaseType, EnumModel, StructModel or interface reference
    element: Optional["Type"] = None  # SAFEARRAY element

    @property
    def cpp(self):
        return self.cpp_base + "*" * self.pointers

    @property
    def natural_pointers(self):
        """Pointer levels that belong to the value itself (an interface is a pointer)."""
        return 1 if self.kind == "interface" else 0

    @property
    def name(self):
        return self.base.name if self.kind in ("enum", "struct", "interface") else self.cpp_base


@dataclass
class Automation:
    """How a parameter travels through a dispatch table."""
    vt: str  # e.g. "VT_I4", "VT_ARRAY | VT_BSTR"
    vt_value: int
    arg: str  # the thunk's argument expression, {a} standing for args[i]
    iid: Optional[str]  # C++ expression of the interface's IID, or None
    field: Optional[str]  # the VARIANT member holding the value; None: the whole VARIANT


@dataclass
class ParamModel:
    name: str
    type: Type
    direction: str  # "in", "out", "inout"
    retval: bool
    optional: bool
    default: Optional[dict]  # {"text":..., "value":...}
    size_is: Optional[list]  # per pointer level, outermost first: None or "n" / "*pn"
    length_is: Optional[list]
    iid_is: Optional[str]
    attrs: dict
    line: int
    automation: Optional[Automation] = None
    byref: bool = False  # the thunk passes the address of the VARIANT's value
    not_dispatchable: Optional[str] = None  # why the parameter has no VARIANT form


@dataclass
class MethodModel:
    name: str
    invkind: str  # "method", "propget", "propput", "propputref"
    ret: Type
    params: list
    attrs: dict
    line: int
    slot: Optional[int] = None
    dispid: Optional[int] = None

    @property
    def cpp_name(self):
        return CPP_PREFIXES[self.invkind] + self.name

    @property
    def not_dispatchable(self):
        for p in self.params:
            if p.not_dispatchable:
                return f"parameter {p.name}: {p.not_dispatchable}"
        return None


@dataclass
class InterfaceModel:
    name: str
    line: int
    module: "Module"
    attrs: dict = field(default_factory=dict)
    iid: Optional[str] = None
    base: object = None
    methods: list = field(default_factory=list)
    defined: bool = False
    dispatch: bool = False
    depth: int = 0
    first_slot: int = 0
    origin: str = "idl"

    @property
    def slots(self):
        return self.first_slot + len(self.methods)

    @property
    def kind(self):
        if "dual" in self.attrs:
            return "dual"
        return "dispatch" if self.dispatch else "custom"


@dataclass
class DispInterfaceModel:
    name: str
    line: int
    module: "Module"
    attrs: dict
    iid: str
    properties: list  # (name, Type, dispid, attrs, line)
    methods: list
    dispatch: bool = True
    origin: str = "idl"
    kind: str = "dispinterface"


@dataclass
class DispPropertyModel:
    name: str
    type: Type
    dispid: int
    attrs: dict
    line: int
    automation: Optional[Automation] = None


@dataclass
class EnumModel:
    name: str  # the C++ name of the enum (the tag, or the typedef name without a tag)
    alias: Optional[str]  # the typedef name when it differs from `name`
    values: list  # (name, int)
    attrs: dict
    line: int


@dataclass
class FieldModel:
    name: str
    type: Type
    array: list
    offset: int
    size: int


@dataclass
class StructModel:
    name: str
    alias: Optional[str]
    fields: list
    size: int
    align: int
    attrs: dict
    line: int


@dataclass
class CoclassModel:
    name: str
    clsid: str
    attrs: dict
    members: list  # (kind, interface model/ref, attrs)
    line: int


@dataclass
class LibraryModel:
    name: str
    uuid: str
    attrs: dict
    line: int


@dataclass
class Module:
    path: str
    dirname: str
    stem: str
    imports: list = field(default_factory=list)  # directly imported Modules
    items: list = field(default_factory=list)  # models and CppQuotes in source order
    symbols: dict = field(default_factory=dict)
    constants: dict = field(default_factory=dict)  # enumerator values
    library: Optional[LibraryModel] = None
    platform_used: list = field(default_factory=list)
    externals: list = field(default_factory=list)  # ExternalRef in first-use order
    aliases_used: set = field(default_factory=set)
    needs_automation: bool = False

    @property
    def include(self):
        return f"{self.dirname}/{self.stem}.h"

    def visible_modules(self):
        seen, order = set(), []

        def walk(module):
            for imp in module.imports:
                if id(imp) not in seen:
                    seen.add(id(imp))
                    order.append(imp)
                    walk(imp)
        walk(self)
        return order


# -- helpers -----------------------------------------------------------------

def attr_dict(attrs):
    return {a.name: a for a in attrs}


def attr_values(attrs):
    """Attributes for the JSON description: flag → true, argument → its value."""
    out = {}
    for name, attr in attrs.items():
        if name in ("id", "defaultvalue"):
            continue  # reported in their own fields
        out[name] = attr.value if not isinstance(attr.value, tuple) else attr.text
    return out


def to_int32(value, path, line, what):
    if not isinstance(value, int) or not (-(1 << 31) <= value < (1 << 32)):
        raise IdlError(path, line, f"{what} must be a 32-bit whole number")
    return value - (1 << 32) if value >= (1 << 31) else value


# -- analysis ----------------------------------------------------------------

class Compiler:
    """Loads IDL files and their imports; each file is analysed once."""

    def __init__(self, include_dirs=()):
        self.include_dirs = list(include_dirs)
        self.modules = {}
        self.loading = []

    def load(self, path):
        path = os.path.abspath(path)
        if path in self.modules:
            return self.modules[path]
        if path in self.loading:
            chain = " -> ".join(os.path.basename(p) for p in self.loading + [path])
            raise IdlError(path, 1, f"import cycle: {chain}")
        self.loading.append(path)
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError as e:
            raise IdlError(path, 1, f"cannot read: {e.strerror}")
        tree = parse_text(text, path)
        module = Analyzer(self, tree).run()
        self.loading.pop()
        self.modules[path] = module
        return module

    def resolve_import(self, name, importer, line):
        folders = [os.path.dirname(importer)] + self.include_dirs
        for folder in folders:
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                return candidate
        raise IdlError(importer, line, f"cannot find imported file '{name}' "
                                       f"(searched {', '.join(folders)})")


class Analyzer:
    def __init__(self, compiler, tree):
        self.compiler = compiler
        self.tree = tree
        self.path = tree.path
        self.module = Module(tree.path, os.path.basename(os.path.dirname(tree.path)),
                             os.path.splitext(os.path.basename(tree.path))[0])

    def error(self, line, message):
        raise IdlError(self.path, line, message)

    def run(self):
        # Interfaces may be used through pointers before their definition.
        for item in self.all_items(self.tree.items):
            if isinstance(item, s.Interface) and item.name not in self.module.symbols:
                if item.name in PLATFORM_INTERFACES:
                    if not item.forward:
                        self.error(item.line, f"{item.name} is a platform interface; "
                                              "it cannot be defined here")
                    continue  # a forward declaration of it says nothing new
                self.module.symbols[item.name] = InterfaceModel(item.name, item.line, self.module)
        for item in self.tree.items:
            self.analyze_item(item)
        for name, sym in self.module.symbols.items():
            if isinstance(sym, InterfaceModel) and not sym.defined:
                imported = self.lookup_imported(name)
                if imported is None:
                    self.note_external(ExternalRef(name))
        return self.module

    @staticmethod
    def all_items(items):
        for item in items:
            if isinstance(item, s.Library):
                yield from item.items
            else:
                yield item

    # -- symbols -------------------------------------------------------------

    def lookup_imported(self, name):
        for module in self.module.visible_modules():
            sym = module.symbols.get(name)
            if sym is not None and not (isinstance(sym, InterfaceModel) and not sym.defined):
                return sym
        return None

    def lookup(self, name, record_platform=True):
        sym = self.module.symbols.get(name)
        if isinstance(sym, InterfaceModel) and not sym.defined:
            return self.lookup_imported(name) or sym
        if sym is not None:
            return sym
        sym = self.lookup_imported(name)
        if sym is not None:
            return sym
        if name in PLATFORM_INTERFACES:
            p = PLATFORM_INTERFACES[name]
            ref = PlatformRef(name, p.header, p.iid, p.dispatch, p.slots)
        elif name in PLATFORM_TYPES:
            p = PLATFORM_TYPES[name]
            ref = PlatformStructRef(name, p.header, p.size, p.align, p.fields)
        else:
            return None
        if record_platform and name not in self.module.platform_used:
            self.module.platform_used.append(name)
            if p.header.startswith("automation/"):
                self.module.needs_automation = True
        return ref

    def define(self, name, model, line):
        existing = self.module.symbols.get(name)
        if existing is not None and not (isinstance(existing, InterfaceModel)
                                         and isinstance(model, InterfaceModel)
                                         and existing is model):
            self.error(line, f"'{name}' is already defined")
        if name in BASE_TYPES or name in PLATFORM_INTERFACES or name in PLATFORM_TYPES:
            self.error(line, f"'{name}' is a built-in name")
        for module in self.module.visible_modules():
            sym = module.symbols.get(name)
            if sym is not None and not (isinstance(sym, InterfaceModel) and not sym.defined):
                self.error(line, f"'{name}' is already defined in {module.stem}.idl")
        self.module.symbols[name] = model

    def note_external(self, ref):
        if all(e.name != ref.name for e in self.module.externals):
            self.module.externals.append(ref)

    def constant(self, name):
        if name in self.module.constants:
            return self.module.constants[name]
        for module in self.module.visible_modules():
            if name in module.constants:
                return module.constants[name]
        return None

    def evaluate(self, tree, line, allow_unknown=False):
        kind = tree[0]
        if kind in ("num", "str"):
            return tree[1]
        if kind == "name":
            value = self.constant(tree[1])
            if value is None:
                if allow_unknown:
                    return None
                self.error(tree[2], f"unknown constant '{tree[1]}'")
            return value
        if kind == "unary":
            value = self.evaluate(tree[2], line, allow_unknown)
            if value is None:
                return None
            if not isinstance(value, (int, float)) or (tree[1] == "~" and not isinstance(value, int)):
                self.error(line, f"operator '{tree[1]}' needs a number")
            return -value if tree[1] == "-" else ~value
        op, a, b = tree[1], self.evaluate(tree[2], line, allow_unknown), \
            self.evaluate(tree[3], line, allow_unknown)
        if a is None or b is None:
            return None
        if not (isinstance(a, int) and isinstance(b, int)):
            self.error(line, f"operator '{op}' needs whole numbers")
        return {"|": a | b, "^": a ^ b, "&": a & b, "<<": a << b, ">>": a >> b,
                "+": a + b, "-": a - b}[op]

    def guid(self, attrs, what, line):
        attr = attrs.get("uuid")
        if attr is None:
            self.error(line, f"{what} needs a uuid(...) attribute")
        if not GUID_PATTERN.match(attr.value):
            self.error(attr.line, f"malformed uuid '{attr.value}'")
        return attr.value.upper()

    # -- items ---------------------------------------------------------------

    def analyze_item(self, item):
        handler = {
            s.Import: self.analyze_import,
            s.CppQuote: self.module.items.append,
            s.EnumDef: self.analyze_enum,
            s.StructDef: self.analyze_struct,
            s.Interface: self.analyze_interface,
            s.DispInterface: self.analyze_dispinterface,
            s.Coclass: self.analyze_coclass,
            s.Library: self.analyze_library,
        }[type(item)]
        handler(item)

    def analyze_import(self, item):
        if os.path.basename(item.path).lower() in SYSTEM_IMPORTS:
            return
        path = self.compiler.resolve_import(item.path, self.path, item.line)
        module = self.compiler.load(path)
        if module not in self.module.imports:
            self.module.imports.append(module)

    def analyze_library(self, item):
        if self.module.library is not None:
            self.error(item.line, "only one library per file")
        attrs = attr_dict(item.attrs)
        self.module.library = LibraryModel(item.name, self.guid(attrs, f"library {item.name}",
                                                                item.line), attrs, item.line)
        for inner in item.items:
            self.analyze_item(inner)

    def analyze_enum(self, item):
        attrs = attr_dict(item.attrs)
        name = item.tag or item.name
        alias = item.name if item.tag and item.name and item.name != item.tag else None
        model = EnumModel(name, alias, [], attrs, item.line)
        next_value = 0
        for enumerator in item.values:
            if enumerator.expr is not None:
                value = self.evaluate(enumerator.expr, enumerator.line)
                next_value = to_int32(value, self.path, enumerator.line,
                                      f"the value of {enumerator.name}")
            if self.constant(enumerator.name) is not None:
                self.error(enumerator.line, f"enumerator '{enumerator.name}' is already defined")
            model.values.append((enumerator.name, next_value))
            self.module.constants[enumerator.name] = next_value
            next_value = to_int32(next_value + 1, self.path, enumerator.line,
                                  f"the value after {enumerator.name}")
        self.define(name, model, item.line)
        if alias:
            self.define(alias, model, item.line)
        self.module.items.append(model)

    def analyze_struct(self, item):
        attrs = attr_dict(item.attrs)
        name = item.tag or item.name
        alias = item.name if item.tag and item.name and item.name != item.tag else None
        fields, offset, align = [], 0, 1
        names = set()
        for f in item.fields:
            if f.name in names:
                self.error(f.line, f"duplicate field '{f.name}'")
            names.add(f.name)
            ftype = self.resolve_type(f.type, f"field {f.name}")
            size, falign = self.layout_of(ftype, f.line)
            count = 1
            for dim in f.array:
                count *= dim
            offset = (offset + falign - 1) // falign * falign
            fields.append(FieldModel(f.name, ftype, f.array, offset, size * count))
            offset += size * count
            align = max(align, falign)
        if not fields:
            self.error(item.line, f"struct {name} has no fields")
        size = (offset + align - 1) // align * align
        model = StructModel(name, alias, fields, size, align, attrs, item.line)
        self.define(name, model, item.line)
        if alias:
            self.define(alias, model, item.line)
        self.module.items.append(model)

    def layout_of(self, t, line):
        if t.pointers > 0 or t.kind in ("interface", "safearray"):
            return POINTER_SIZE, POINTER_SIZE
        if t.kind == "base":
            return t.base.size, t.base.align
        if t.kind == "enum":
            return 4, 4
        if t.kind == "struct" and t.base.size is not None:
            return t.base.size, t.base.align
        self.error(line, f"type {t.idl} cannot be a field")

    # -- types ---------------------------------------------------------------

    def resolve_type(self, texpr, what, allow_void=False, param=False):
        line = texpr.line
        idl = texpr.spelled()
        if texpr.element is not None:
            element = self.resolve_type(texpr.element, f"the element of SAFEARRAY in {what}")
            if element.kind not in ("base", "enum", "interface") or \
                    element.pointers != element.natural_pointers:
                self.error(line, f"SAFEARRAY({element.idl}) is not supported in {what}")
            self.module.needs_automation = True
            return Type("safearray", idl, "SAFEARRAY*", texpr.pointers, element=element)
        name = texpr.name
        if name == "void":
            if (texpr.pointers == 0 and allow_void) or (texpr.pointers > 0 and param):
                return Type("void", idl, "void", texpr.pointers)
            self.error(line, f"{idl} is not a valid type for {what}")
        if name in BASE_TYPES and texpr.tag is None:
            base = BASE_TYPES[name]
            if base.automation_header:
                self.module.needs_automation = True
            if name in HEADER_ALIASES:
                self.module.aliases_used.add(name)
            return Type("base", idl, base.cpp, texpr.pointers, base)
        sym = self.lookup(name)
        if isinstance(sym, (EnumModel, StructModel, PlatformStructRef)):
            kind = "enum" if isinstance(sym, EnumModel) else "struct"
            if texpr.tag and texpr.tag != kind:
                self.error(line, f"'{name}' is an {kind}, not a {texpr.tag}")
            return Type(kind, idl, name, texpr.pointers, sym)
        if isinstance(sym, (InterfaceModel, PlatformRef, DispInterfaceModel)):
            if texpr.pointers == 0:
                self.error(line, f"interface {name} must be passed by pointer in {what}")
            return Type("interface", idl, name, texpr.pointers, sym)
        if sym is not None:
            self.error(line, f"'{name}' is not a type")
        if texpr.pointers > 0 and texpr.tag is None:
            ref = ExternalRef(name)
            self.note_external(ref)
            existing = next(e for e in self.module.externals if e.name == name)
            return Type("interface", idl, name, texpr.pointers, existing)
        self.error(line, f"unknown type '{idl}' in {what}")

    # -- interfaces ------------------------------------------------------------

    def analyze_interface(self, item):
        if item.forward:
            return
        model = self.module.symbols[item.name]
        if model.defined:
            self.error(item.line, f"interface {item.name} is defined twice")
        imported = self.lookup_imported(item.name)
        if isinstance(imported, InterfaceModel):
            self.error(item.line, f"'{item.name}' is already defined in {imported.module.stem}.idl")
        attrs = attr_dict(item.attrs)
        model.attrs = attrs
        model.line = item.line
        model.iid = self.guid(attrs, f"interface {item.name}", item.line)
        if item.base is None:
            self.error(item.line, f"interface {item.name} needs a base interface "
                                  "(IUnknown, IDispatch or another interface)")
        base = self.lookup(item.base)
        if isinstance(base, InterfaceModel) and not base.defined:
            self.error(item.line, f"base interface {item.base} of {item.name} is not defined "
                                  "before it")
        if isinstance(base, PlatformRef) and base.slots is None:
            self.error(item.line, f"deriving from platform interface {item.base} is not supported")
        if not isinstance(base, (InterfaceModel, PlatformRef)):
            self.error(item.line, f"unknown base interface '{item.base}' of {item.name}")
        model.base = base
        model.dispatch = base.dispatch
        model.depth = base.depth + 1
        model.first_slot = base.slots
        if "dual" in attrs and not model.dispatch:
            self.error(item.line, f"dual interface {item.name} must derive from IDispatch")
        if model.dispatch:
            self.module.needs_automation = True
        model.methods = [self.analyze_method(m, model) for m in item.methods]
        for index, method in enumerate(model.methods):
            method.slot = model.first_slot + index
        self.check_unique_cpp_names(model)
        if model.dispatch:
            self.assign_dispids(model)
        model.defined = True
        self.module.items.append(model)

    def check_unique_cpp_names(self, model):
        seen = {}
        for m in model.methods:
            if m.cpp_name in seen:
                self.error(m.line, f"{m.invkind if m.invkind != 'method' else 'method'} "
                                   f"'{m.name}' is declared twice in {model.name}")
            seen[m.cpp_name] = m

    def assign_dispids(self, model):
        """Numbers members as MIDL does (see AUTO_DISPID_BASE) and checks that
        names and DISPIDs identify members unambiguously."""
        by_name = {}
        by_dispid = {}
        for index, m in enumerate(model.methods):
            key = m.name.lower()
            earlier = by_name.get(key, [])
            if "id" not in m.attrs:
                accessor = next((e for e in earlier if e.invkind != "method"), None)
                if m.invkind != "method" and accessor is not None:
                    m.dispid = accessor.dispid
                else:
                    m.dispid = AUTO_DISPID_BASE + (model.depth << 16) + index
            for e in earlier:
                if e.name != m.name:
                    self.error(m.line, f"'{m.name}' and '{e.name}' differ only in case")
                if "method" in (e.invkind, m.invkind):
                    self.error(m.line, f"member '{m.name}' is declared twice in {model.name}")
                if e.dispid != m.dispid:
                    self.error(m.line, f"accessors of property '{m.name}' have different "
                                       f"dispids ({e.dispid:#x} and {m.dispid:#x})")
            other = by_dispid.get(m.dispid)
            if other is not None and other.name.lower() != key:
                self.error(m.line, f"duplicate dispid {m.dispid} in {model.name}: "
                                   f"'{m.name}' and '{other.name}'")
            by_name.setdefault(key, []).append(m)
            by_dispid.setdefault(m.dispid, m)

    def explicit_dispid(self, attrs, line):
        attr = attrs.get("id")
        if attr is None:
            return None
        return to_int32(self.evaluate(attr.value, attr.line), self.path, attr.line, "id(...)")

    def analyze_method(self, m, owner):
        attrs = attr_dict(m.attrs)
        kinds = [k for k in ("propget", "propput", "propputref") if k in attrs]
        if len(kinds) > 1:
            self.error(m.line, f"method {m.name} has more than one of "
                               "propget, propput and propputref")
        invkind = kinds[0] if kinds else "method"
        ret = self.resolve_type(m.ret, f"the return type of {m.name}", allow_void=True)
        is_disp = isinstance(owner, DispInterfaceModel)
        if owner.dispatch and not is_disp and ret.idl != "HRESULT":
            self.error(m.line, f"method {m.name} of automation interface {owner.name} "
                               "must return HRESULT")
        if is_disp and ret.idl not in ("HRESULT", "void"):
            self.error(m.line, f"event {m.name} must return void or HRESULT")
        params = [self.analyze_param(p, m.name) for p in m.params]
        method = MethodModel(m.name, invkind, ret, params, attrs, m.line,
                             dispid=self.explicit_dispid(attrs, m.line))
        self.check_params(method, owner)
        if owner.dispatch:
            for p in params:
                self.describe_for_automation(p)
                if is_disp and p.not_dispatchable:
                    self.error(p.line, f"event parameter '{p.name}': {p.not_dispatchable}")
        return method

    def analyze_param(self, p, method):
        attrs = attr_dict(p.attrs)
        ptype = self.resolve_type(p.type, f"parameter {p.name} of {method}", param=True)
        is_in, is_out = "in" in attrs, "out" in attrs
        direction = "inout" if is_in and is_out else ("out" if is_out else "in")
        retval = "retval" in attrs
        if retval and not is_out:
            self.error(p.line, f"[retval] parameter '{p.name}' must also be [out]")
        if is_out and ptype.pointers < ptype.natural_pointers + 1:
            self.error(p.line, f"[out] parameter '{p.name}' must be a pointer")
        optional = "optional" in attrs
        default = None
        if "defaultvalue" in attrs:
            attr = attrs["defaultvalue"]
            default = {"text": attr.text,
                       "value": self.evaluate(attr.value, attr.line, allow_unknown=True)}
        if (optional or default) and direction != "in":
            self.error(p.line, f"only [in] parameters can be optional ('{p.name}')")
        sizes = {}
        for key in ("size_is", "length_is"):
            if key in attrs:
                if len(attrs[key].value) > ptype.pointers:
                    self.error(p.line, f"{key} of '{p.name}' has more levels than its pointers")
                sizes[key] = attrs[key].value
        iid_is = attrs["iid_is"].value if "iid_is" in attrs else None
        if iid_is and not (ptype.kind == "void" or ptype.kind == "interface"):
            self.error(p.line, f"iid_is needs an interface or void pointer ('{p.name}')")
        return ParamModel(p.name, ptype, direction, retval, optional, default,
                          sizes.get("size_is"), sizes.get("length_is"), iid_is, attrs, p.line)

    def check_params(self, method, owner):
        names = set()
        for index, p in enumerate(method.params):
            if p.name in names:
                self.error(p.line, f"duplicate parameter '{p.name}' in {method.name}")
            names.add(p.name)
            if p.retval and index != len(method.params) - 1:
                self.error(p.line, f"[retval] parameter '{p.name}' of {method.name} must be "
                                   "the last parameter")
        for p in method.params:
            targets = [(key, entry) for key in ("size_is", "length_is")
                       for entry in (getattr(p, key) or []) if entry is not None]
            if p.iid_is:
                targets.append(("iid_is", p.iid_is))
            for key, target in targets:
                if target.lstrip("*") not in names:
                    self.error(p.line, f"{key}({target}) of '{p.name}' names no parameter "
                                       f"of {method.name}")
        last = method.params[-1] if method.params else None
        if method.invkind == "propget":
            if last is None or last.direction != "out":
                self.error(method.line, f"propget method '{method.name}' needs an [out] value "
                                        "as its last parameter")
        elif method.invkind in ("propput", "propputref"):
            if last is None or last.direction != "in":
                self.error(method.line, f"{method.invkind} method '{method.name}' needs an [in] "
                                        "value as its last parameter")
        if isinstance(owner, DispInterfaceModel) and any(p.retval for p in method.params):
            self.error(method.line, f"event {method.name} cannot have a [retval] parameter")

    # -- automation ------------------------------------------------------------

    def automation_of(self, t, byref):
        """The Automation form of a value of type t, or the reason it has none."""
        def address(field_name):
            return ("&{a}." if byref else "{a}.") + field_name

        if t.kind == "base" and t.base.vt is not None:
            vt, field_name = t.base.vt, t.base.field
            arg = ("&{a}" if byref else "{a}") if field_name is None else address(field_name)
            return Automation(vt, VT_VALUES[vt], arg, None, field_name)
        if t.kind == "enum":
            arg = f"reinterpret_cast<{t.cpp_base}*>(&{{a}}.lVal)" if byref \
                else f"static_cast<{t.cpp_base}>({{a}}.lVal)"
            return Automation("VT_I4", VT_VALUES["VT_I4"], arg, None, "lVal")
        if t.kind == "safearray":
            element = self.automation_of(t.element, False)
            return Automation(f"VT_ARRAY | {element.vt}", VT_VALUES["VT_ARRAY"] | element.vt_value,
                              address("parray"), None, "parray")
        if t.kind == "interface":
            ref = t.base
            if isinstance(ref, ExternalRef):
                return f"interface {ref.name} is not defined here or in an import"
            vt = "VT_DISPATCH" if ref.dispatch else "VT_UNKNOWN"
            field_name = "pdispVal" if ref.dispatch else "punkVal"
            if ref.name == "IUnknown":
                arg = address("punkVal")
            else:
                # The runtime leaves the pointer it queried for the IID in punkVal.
                arg = f"reinterpret_cast<{ref.name}**>(&{{a}}.punkVal)" if byref \
                    else f"reinterpret_cast<{ref.name}*>({{a}}.punkVal)"
            return Automation(vt, VT_VALUES[vt], arg, f"&{ref.name}::iid", field_name)
        return f"type {t.idl} has no VARIANT form"

    def describe_for_automation(self, p):
        t = p.type
        extra = t.pointers - t.natural_pointers
        byref = p.direction != "in" or extra == 1
        if extra > 1 or (p.direction != "in" and extra != 1):
            p.not_dispatchable = f"{t.idl} has too many pointer levels"
            return
        result = self.automation_of(t, byref)
        if isinstance(result, str):
            p.not_dispatchable = result
            return
        p.automation = result
        p.byref = byref

    # -- dispinterfaces and coclasses ----------------------------------------------

    def analyze_dispinterface(self, item):
        attrs = attr_dict(item.attrs)
        model = DispInterfaceModel(item.name, item.line, self.module, attrs,
                                   self.guid(attrs, f"dispinterface {item.name}", item.line),
                                   [], [])
        self.define(item.name, model, item.line)
        self.module.needs_automation = True
        for prop in item.properties:
            pattrs = attr_dict(prop.attrs)
            ptype = self.resolve_type(prop.type, f"property {prop.name}")
            dispid = self.explicit_dispid(pattrs, prop.line)
            if dispid is None:
                self.error(prop.line, f"property {prop.name} of dispinterface {item.name} "
                                      "needs id(n)")
            automation = self.automation_of(ptype, False)
            if isinstance(automation, str):
                self.error(prop.line, f"property {prop.name}: {automation}")
            model.properties.append(DispPropertyModel(prop.name, ptype, dispid, pattrs, prop.line,
                                                      automation))
        for m in item.methods:
            method = self.analyze_method(m, model)
            if method.dispid is None:
                self.error(m.line, f"method {m.name} of dispinterface {item.name} needs id(n)")
            model.methods.append(method)
        members = [(p.name, p.dispid, p.line) for p in model.properties] + \
            [(m.name, m.dispid, m.line) for m in model.methods]
        seen_ids, seen_names = {}, {}
        for name, dispid, line in members:
            if dispid in seen_ids:
                self.error(line, f"duplicate dispid {dispid} in {item.name}: "
                                 f"'{name}' and '{seen_ids[dispid]}'")
            if name.lower() in seen_names:
                self.error(line, f"member '{name}' is declared twice in {item.name}")
            seen_ids[dispid] = name
            seen_names[name.lower()] = name
        self.module.items.append(model)

    def analyze_coclass(self, item):
        attrs = attr_dict(item.attrs)
        model = CoclassModel(item.name, self.guid(attrs, f"coclass {item.name}", item.line),
                             attrs, [], item.line)
        for member in item.members:
            ref = self.lookup(member.name, record_platform=False)
            if member.kind == "dispinterface" and not isinstance(ref, DispInterfaceModel):
                self.error(member.line, f"'{member.name}' is not a dispinterface")
            if member.kind == "interface" and not isinstance(ref, (InterfaceModel, PlatformRef)):
                self.error(member.line, f"unknown interface '{member.name}' in coclass "
                                        f"{item.name} (declare it with 'interface "
                                        f"{member.name};' if it is defined elsewhere)")
            model.members.append((member.kind, ref, attr_dict(member.attrs)))
        self.define(item.name, model, item.line)
        self.module.items.append(model)
