"""Parser from IDL text to the syntax tree (idl.syntax).

Each attribute is checked against a table of the attributes this subset
knows, with the argument it takes and the places it may appear, so that typos
and misplaced attributes fail with the line they are on.
"""

from .errors import IdlError
from .lexer import Lexer
from . import syntax as s

# Argument kinds: None (a flag), "guid", "version", "string", "expr", "ident",
# "sizes" (one entry per pointer level, outermost first: `size_is(, *pcb)`).
# Places: where the attribute list stands.
ATTRIBUTES = {
    "uuid": ("guid", {"interface", "dispinterface", "library", "coclass", "typedef"}),
    "object": (None, {"interface"}),
    "dual": (None, {"interface"}),
    "oleautomation": (None, {"interface"}),
    "local": (None, {"interface", "method"}),
    "nonextensible": (None, {"interface", "dispinterface"}),
    "hidden": (None, {"interface", "dispinterface", "method", "property", "coclass",
                      "library", "typedef"}),
    "restricted": (None, {"interface", "dispinterface", "method", "property", "coclass",
                          "coclass_member", "library", "typedef"}),
    "helpstring": ("string", {"interface", "dispinterface", "method", "property", "coclass",
                              "library", "typedef"}),
    "version": ("version", {"interface", "library", "coclass", "typedef"}),
    "pointer_default": ("ident", {"interface"}),
    "id": ("expr", {"method", "property"}),
    # The caller ignores the method's result: a call across processes may
    # travel with the reply of the call it answers (rpcgen).
    "batchable": (None, {"method"}),
    "propget": (None, {"method"}),
    "propput": (None, {"method"}),
    "propputref": (None, {"method"}),
    "in": (None, {"param"}),
    "out": (None, {"param"}),
    "retval": (None, {"param"}),
    "optional": (None, {"param"}),
    "defaultvalue": ("expr", {"param"}),
    "size_is": ("sizes", {"param"}),
    "length_is": ("sizes", {"param"}),
    "iid_is": ("ident", {"param"}),
    "string": (None, {"param"}),
    "unique": (None, {"param"}),
    "ref": (None, {"param"}),
    "default": (None, {"coclass_member"}),
    "source": (None, {"coclass_member"}),
}

PLACE_NAMES = {
    "interface": "an interface", "dispinterface": "a dispinterface", "library": "a library",
    "coclass": "a coclass", "typedef": "a type definition", "method": "a method",
    "property": "a property", "param": "a parameter", "coclass_member": "a coclass member",
}

UNSIGNED_BASES = ("long", "short", "int", "char")

ESCAPES = {"\\\\": "\\", '\\"': '"', "\\n": "\n", "\\t": "\t", "\\'": "'"}


def unescape(raw):
    out = []
    i = 0
    while i < len(raw):
        pair = raw[i:i + 2]
        if pair in ESCAPES:
            out.append(ESCAPES[pair])
            i += 2
        else:
            out.append(raw[i])
            i += 1
    return "".join(out)


class Parser:
    def __init__(self, text, path):
        self.lex = Lexer(text, path)
        self.path = path
        self.last_line = 1

    # -- token helpers -----------------------------------------------------

    def error(self, line, message):
        raise IdlError(self.path, line, message)

    def peek(self, ahead=0):
        return self.lex.peek(ahead)

    def next(self):
        token = self.lex.next()
        self.last_line = token.line
        return token

    def at(self, text, ahead=0):
        token = self.peek(ahead)
        return token.kind in ("punct", "ident") and token.text == text

    def accept(self, text):
        if self.at(text):
            return self.next()
        return None

    def describe(self, token):
        return "end of file" if token.kind == "eof" else repr(token.text)

    def expect(self, text, context):
        token = self.peek()
        if token.kind in ("punct", "ident") and token.text == text:
            return self.next()
        # A missing ';' belongs to the line that should have ended with it.
        line = self.last_line if text == ";" else token.line
        self.error(line, f"expected '{text}' {context}, found {self.describe(token)}")

    def expect_ident(self, context):
        token = self.peek()
        if token.kind != "ident":
            self.error(token.line, f"expected a name {context}, found {self.describe(token)}")
        return self.next()

    def expect_string(self, context):
        token = self.peek()
        if token.kind != "string":
            self.error(token.line, f"expected a string {context}, found {self.describe(token)}")
        return self.next()

    # -- file level --------------------------------------------------------

    def parse_file(self):
        tree = s.IdlFile(self.path)
        while self.peek().kind != "eof":
            if self.accept(";"):
                continue
            tree.items.extend(self.parse_item(in_library=False))
        return tree

    def parse_item(self, in_library):
        """One definition; returns a list (an import may name several files)."""
        token = self.peek()
        if token.kind == "ident" and token.text == "import" and not in_library:
            return self.parse_import()
        if token.kind == "ident" and token.text == "importlib" and in_library:
            self.next()
            self.expect("(", "after importlib")
            self.expect_string("in importlib")
            self.expect(")", "after the importlib file name")
            self.expect(";", "after importlib(...)")
            return []
        if token.kind == "ident" and token.text == "cpp_quote":
            self.next()
            self.expect("(", "after cpp_quote")
            text = self.expect_string("in cpp_quote").value
            self.expect(")", "after the cpp_quote text")
            self.accept(";")
            return [s.CppQuote(unescape(text), token.line)]
        attrs = self.parse_attrs_if_any()
        token = self.peek()
        keyword = token.text if token.kind == "ident" else None
        if keyword in ("interface", "dispinterface", "coclass", "library"):
            self.check_places(attrs, keyword)
        if keyword == "interface":
            return [self.parse_interface(attrs)]
        if keyword == "dispinterface":
            return [self.parse_dispinterface(attrs)]
        if keyword == "coclass":
            return [self.parse_coclass(attrs)]
        if keyword == "library" and not in_library:
            return [self.parse_library(attrs)]
        if keyword == "typedef":
            return [self.parse_typedef(attrs)]
        if keyword in ("enum", "struct") and not attrs:
            definition = self.parse_enum(attrs, None) if keyword == "enum" \
                else self.parse_struct(attrs, None)
            self.expect(";", f"after {keyword} {definition.tag}")
            return [definition]
        self.error(token.line, f"expected a definition, found {self.describe(token)}")

    def parse_import(self):
        line = self.next().line
        imports = [s.Import(self.expect_string("after import").value, line)]
        while self.accept(","):
            imports.append(s.Import(self.expect_string("after ','").value, line))
        self.expect(";", "after import")
        return imports

    # -- attributes --------------------------------------------------------

    def parse_attrs_if_any(self, place=None):
        if not self.at("["):
            return []
        attrs = self.parse_attrs()
        if place:
            self.check_places(attrs, place)
        return attrs

    def check_places(self, attrs, place):
        """Fails on an attribute that is known but does not belong to `place`."""
        seen = set()
        for attr in attrs:
            if place not in ATTRIBUTES[attr.name][1]:
                self.error(attr.line,
                           f"attribute '{attr.name}' is not allowed on {PLACE_NAMES[place]}")
            if attr.name in seen:
                self.error(attr.line, f"attribute '{attr.name}' is given twice")
            seen.add(attr.name)

    def parse_attrs(self):
        self.expect("[", "to open an attribute list")
        attrs = []
        if self.at("]"):
            self.next()
            return attrs
        while True:
            attrs.append(self.parse_attr())
            if self.accept("]"):
                return attrs
            self.expect(",", "between attributes")

    def parse_attr(self):
        token = self.expect_ident("in the attribute list")
        name = token.text
        if name not in ATTRIBUTES:
            self.error(token.line, f"unknown attribute '{name}'")
        kind = ATTRIBUTES[name][0]
        if kind is None:
            return s.Attr(name, True, token.line)
        self.expect("(", f"after attribute '{name}'")
        if kind == "guid":
            return s.Attr(name, self.parse_guid_text(token.line), token.line)
        if kind == "string":
            value = self.expect_string(f"in {name}(...)").value
            self.expect(")", f"after {name}(...)")
            return s.Attr(name, unescape(value), token.line)
        if kind == "version":
            number = self.peek()
            if number.kind != "number":
                self.error(number.line, "expected a version number such as 1.0")
            self.next()
            self.expect(")", "after the version")
            return s.Attr(name, number.text, token.line)
        if kind == "ident":
            ident = self.expect_ident(f"in {name}(...)").text
            self.expect(")", f"after {name}(...)")
            return s.Attr(name, ident, token.line)
        if kind == "sizes":
            entries = [self.parse_size_entry(name)]
            while self.accept(","):
                entries.append(self.parse_size_entry(name))
            self.expect(")", f"after {name}(...)")
            if all(e is None for e in entries):
                self.error(token.line, f"{name}(...) names no parameter")
            return s.Attr(name, entries, token.line)
        start = self.peek().line
        expr, text = self.parse_expr()
        self.expect(")", f"after {name}(...)")
        return s.Attr(name, expr, start, text)

    def parse_size_entry(self, attr):
        """One pointer level of size_is/length_is: empty, `name` or `*name`."""
        if self.at(",") or self.at(")"):
            return None
        stars = ""
        while self.accept("*"):
            stars += "*"
        return stars + self.expect_ident(f"in {attr}(...)").text

    def parse_guid_text(self, line):
        if self.lex.next_char() == '"':
            text = self.next().value
            self.expect(")", "after the uuid")
        else:
            text = self.lex.raw_until(")")
        return text

    # -- expressions (enum values, ids, default values) ----------------------

    BINARY_LEVELS = (("|",), ("^",), ("&",), ("<<", ">>"), ("+", "-"))

    def parse_expr(self):
        """Returns (tree, source text) of a constant expression."""
        texts = []
        tree = self.parse_binary(0, texts)
        return tree, "".join(texts)

    def parse_binary(self, level, texts):
        if level == len(self.BINARY_LEVELS):
            return self.parse_unary(texts)
        left = self.parse_binary(level + 1, texts)
        while self.peek().kind == "punct" and self.peek().text in self.BINARY_LEVELS[level]:
            op = self.next().text
            texts.append(f" {op} ")
            left = ("bin", op, left, self.parse_binary(level + 1, texts))
        return left

    def parse_unary(self, texts):
        token = self.peek()
        if token.kind == "punct" and token.text in ("-", "~", "+"):
            self.next()
            texts.append(token.text)
            operand = self.parse_unary(texts)
            return operand if token.text == "+" else ("unary", token.text, operand)
        if token.kind == "punct" and token.text == "(":
            self.next()
            texts.append("(")
            inner = self.parse_binary(0, texts)
            self.expect(")", "to close the expression")
            texts.append(")")
            return inner
        self.next()
        texts.append(token.text)
        if token.kind == "number":
            return ("num", token.value)
        if token.kind == "string":
            return ("str", unescape(token.value))
        if token.kind == "ident":
            return ("name", token.text, token.line)
        self.error(token.line, f"expected a value, found {self.describe(token)}")

    # -- types -------------------------------------------------------------

    def parse_type(self, context):
        token = self.expect_ident(context)
        name = token.text
        tag = None
        element = None
        if name in ("enum", "struct"):
            tag = name
            name = self.expect_ident(f"after '{tag}'").text
        elif name == "unsigned":
            follow = self.peek()
            if follow.kind != "ident" or follow.text not in UNSIGNED_BASES:
                self.error(follow.line, "expected long, short, int or char after 'unsigned'")
            name = "unsigned " + self.next().text
        elif name == "SAFEARRAY":
            self.expect("(", "after SAFEARRAY")
            element = self.parse_type("as the SAFEARRAY element type")
            self.expect(")", "after the SAFEARRAY element type")
        elif name in ("long", "short") and self.at("int"):
            self.next()  # "long int" is "long"
        pointers = 0
        while self.accept("*"):
            pointers += 1
        return s.TypeExpr(name, token.line, pointers, element, tag)

    # -- interfaces ----------------------------------------------------------

    def parse_interface(self, attrs):
        line = self.next().line
        name = self.expect_ident("after 'interface'").text
        if self.accept(";"):
            return s.Interface(attrs, name, None, [], line, forward=True)
        base = None
        if self.accept(":"):
            base = self.expect_ident(f"as the base of interface {name}").text
        self.expect("{", f"to open interface {name}")
        methods = []
        while not self.accept("}"):
            if self.at("cpp_quote"):
                self.error(self.peek().line, "cpp_quote inside an interface is not supported")
            methods.append(self.parse_method(self.parse_attrs_if_any("method"), name))
        self.accept(";")
        return s.Interface(attrs, name, base, methods, line)

    def parse_method(self, attrs, owner):
        if self.peek().kind == "eof":
            self.error(self.peek().line, f"interface {owner} is not closed")
        ret = self.parse_type(f"as a method's return type in {owner}")
        name_token = self.expect_ident(f"as a method name in {owner}")
        self.expect("(", f"after method name {name_token.text}")
        params = self.parse_params(name_token.text)
        self.expect(";", f"after method {name_token.text}")
        return s.Method(attrs, ret, name_token.text, params, name_token.line)

    def parse_params(self, method):
        params = []
        if self.accept(")"):
            return params
        if self.at("void") and self.at(")", 1):
            self.next()
            self.next()
            return params
        while True:
            attrs = self.parse_attrs_if_any("param")
            ptype = self.parse_type(f"as a parameter type of {method}")
            name = self.expect_ident(f"as a parameter name of {method}")
            if self.at("["):
                self.error(self.peek().line, f"array parameter '{name.text}' is not supported; "
                                             "use a pointer with size_is")
            params.append(s.Param(attrs, ptype, name.text, name.line))
            if self.accept(")"):
                return params
            self.expect(",", f"between parameters of {method}")

    def parse_dispinterface(self, attrs):
        line = self.next().line
        name = self.expect_ident("after 'dispinterface'").text
        self.expect("{", f"to open dispinterface {name}")
        self.expect("properties", f"at the start of dispinterface {name}")
        self.expect(":", "after 'properties'")
        properties = []
        while not self.at("methods"):
            if self.peek().kind == "eof":
                self.error(self.peek().line, f"expected 'methods:' in dispinterface {name}")
            prop_attrs = self.parse_attrs_if_any("property")
            ptype = self.parse_type(f"as a property type in {name}")
            pname = self.expect_ident(f"as a property name in {name}")
            self.expect(";", f"after property {pname.text}")
            properties.append(s.DispProperty(prop_attrs, ptype, pname.text, pname.line))
        self.next()
        self.expect(":", "after 'methods'")
        methods = []
        while not self.accept("}"):
            methods.append(self.parse_method(self.parse_attrs_if_any("method"), name))
        self.accept(";")
        return s.DispInterface(attrs, name, properties, methods, line)

    # -- coclasses and libraries -------------------------------------------

    def parse_coclass(self, attrs):
        line = self.next().line
        name = self.expect_ident("after 'coclass'").text
        self.expect("{", f"to open coclass {name}")
        members = []
        while not self.accept("}"):
            member_attrs = self.parse_attrs_if_any("coclass_member")
            token = self.peek()
            if not (token.kind == "ident" and token.text in ("interface", "dispinterface")):
                self.error(token.line, f"expected 'interface' or 'dispinterface' in coclass {name}, "
                                       f"found {self.describe(token)}")
            self.next()
            iface = self.expect_ident(f"after '{token.text}'")
            self.expect(";", f"after {token.text} {iface.text}")
            members.append(s.CoclassMember(member_attrs, token.text, iface.text, iface.line))
        self.accept(";")
        return s.Coclass(attrs, name, members, line)

    def parse_library(self, attrs):
        line = self.next().line
        name = self.expect_ident("after 'library'").text
        self.expect("{", f"to open library {name}")
        items = []
        while not self.accept("}"):
            if self.peek().kind == "eof":
                self.error(self.peek().line, f"library {name} is not closed")
            if self.accept(";"):
                continue
            items.extend(self.parse_item(in_library=True))
        self.accept(";")
        return s.Library(attrs, name, items, line)

    # -- enums and structs ---------------------------------------------------

    def parse_typedef(self, attrs):
        line = self.next().line
        if attrs:
            self.error(line, "attributes go after 'typedef': typedef [attrs] enum ...")
        attrs = self.parse_attrs_if_any("typedef")
        token = self.peek()
        if not (token.kind == "ident" and token.text in ("enum", "struct")):
            self.error(token.line, "only enum and struct type definitions are supported")
        definition = self.parse_enum(attrs, line) if token.text == "enum" \
            else self.parse_struct(attrs, line)
        definition.name = self.expect_ident(f"as the name of the typedef").text
        self.expect(";", f"after typedef {definition.name}")
        return definition

    def parse_enum(self, attrs, line):
        token = self.next()
        tag = self.expect_ident("after 'enum'").text if self.peek().kind == "ident" else None
        if tag is None and line is None:
            self.error(token.line, "an enum needs a name")
        self.expect("{", f"to open enum {tag or ''}".rstrip())
        values = []
        while not self.accept("}"):
            name = self.expect_ident("as an enumerator")
            expr = None
            if self.accept("="):
                expr = self.parse_expr()[0]
            values.append(s.Enumerator(name.text, expr, name.line))
            if not self.at("}"):
                self.expect(",", f"after enumerator {name.text}")
        return s.EnumDef(attrs, tag, None, values, line or token.line)

    def parse_struct(self, attrs, line):
        token = self.next()
        tag = self.expect_ident("after 'struct'").text if self.peek().kind == "ident" else None
        if tag is None and line is None:
            self.error(token.line, "a struct needs a name")
        self.expect("{", f"to open struct {tag or ''}".rstrip())
        fields = []
        while not self.accept("}"):
            if self.at("["):
                self.error(self.peek().line, "attributes on struct fields are not supported")
            ftype = self.parse_type("as a field type")
            name = self.expect_ident("as a field name")
            dims = []
            while self.accept("["):
                size = self.peek()
                if size.kind != "number" or not isinstance(size.value, int) or size.value <= 0:
                    self.error(size.line, "array size must be a positive whole number")
                dims.append(self.next().value)
                self.expect("]", "after the array size")
            self.expect(";", f"after field {name.text}")
            fields.append(s.Field(ftype, name.text, dims, name.line))
        return s.StructDef(attrs, tag, None, fields, line or token.line)


def parse_text(text, path):
    return Parser(text, path).parse_file()

