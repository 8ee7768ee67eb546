"""The syntax tree the parser builds: one class per construct of the subset."""

from dataclasses import dataclass, field
from typing import Optional


@dataclass
class Attr:
    name: str
    value: object  # True for flags; text, number or expression for arguments
    line: int
    text: str = ""  # the argument as written, for expressions


@dataclass
class TypeExpr:
    name: str  # "long", "unsigned long", "IFoo", "SAFEARRAY", "void", ...
    line: int
    pointers: int = 0
    element: Optional["TypeExpr"] = None  # the element type of SAFEARRAY(x)
    tag: Optional[str] = None  # "enum" or "struct" when written `enum X`

    def spelled(self):
        base = f"SAFEARRAY({self.element.spelled()})" if self.element else self.name
        if self.tag:
            base = f"{self.tag} {base}"
        return base + "*" * self.pointers


@dataclass
class Param:
    attrs: list
    type: TypeExpr
    name: str
    line: int


@dataclass
class Method:
    attrs: list
    ret: TypeExpr
    name: str
    params: list
    line: int


@dataclass
class Interface:
    attrs: list
    name: str
    base: Optional[str]
    methods: list
    line: int
    forward: bool = False


@dataclass
class DispProperty:
    attrs: list
    type: TypeExpr
    name: str
    line: int


@dataclass
class DispInterface:
    attrs: list
    name: str
    properties: list
    methods: list
    line: int


@dataclass
class Enumerator:
    name: str
    expr: Optional[tuple]
    line: int


@dataclass
class EnumDef:
    attrs: list
    tag: Optional[str]
    name: Optional[str]  # the typedef name, or None
    values: list
    line: int


@dataclass
class Field:
    type: TypeExpr
    name: str
    array: list  # fixed dimensions, outermost first
    line: int


@dataclass
class StructDef:
    attrs: list
    tag: Optional[str]
    name: Optional[str]
    fields: list
    line: int


@dataclass
class CoclassMember:
    attrs: list
    kind: str  # "interface" or "dispinterface"
    name: str
    line: int


@dataclass
class Coclass:
    attrs: list
    name: str
    members: list
    line: int


@dataclass
class Library:
    attrs: list
    name: str
    items: list
    line: int


@dataclass
class Import:
    path: str
    line: int


@dataclass
class CppQuote:
    text: str
    line: int


@dataclass
class IdlFile:
    path: str
    items: list = field(default_factory=list)
