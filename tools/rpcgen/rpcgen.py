#!/usr/bin/env python3
"""Writes cross-process proxies and stubs from an interface description.

Input: the JSON description the interface compiler writes for one IDL file.
Output: <name>_rpc.h declaring rpc::Register<Name>Marshalers(), and
<name>_rpc.cpp with one proxy class and one stub function per interface,
using the slot numbers as method numbers on the wire.

A method marked [batchable] has a result its callers ignore and only [in]
parameters: its proxy lets the call layer send it ahead of the reply that the
calling thread owes the peer, without waiting for an answer.

Interfaces listed with --by-value travel as copies (memory blocks), never as
references, so they get no proxy; parameters of those types are copied.
"""
import argparse
import json
import sys

SCALARS = {"LONG", "ULONG", "SHORT", "USHORT", "VARIANT_BOOL", "DATE", "BYTE", "BOOL", "DOUBLE", "FLOAT",
           "INT", "UINT", "DWORD", "HRESULT", "OLE_COLOR", "double", "float"}


class Unsupported(Exception):
    pass


def camel(name):
    return "".join(part[:1].upper() + part[1:] for part in name.replace("-", "_").split("_"))


class Param:
    """How one parameter is carried: what the proxy writes and reads, what
    the stub declares, reads, passes and writes."""

    def __init__(self, p, by_value, structs):
        self.name = p["name"]
        t = p["type"]
        self.direction = p["direction"]
        self.kind, self.type_name, self.pointers = t["kind"], t["name"], t["pointers"]
        self.iid_is = p["iid_is"]
        self.by_value = by_value
        self.structs = structs
        if p["size_is"] or p["length_is"]:
            raise Unsupported(f"sized array {self.name}")
        self.shape = self._shape()

    def _shape(self):
        k, n, ptr, d = self.kind, self.type_name, self.pointers, self.direction
        if k in ("base", "enum") and n in SCALARS | ({n} if k == "enum" else set()):
            if ptr == 0 and d == "in":
                return "value"
            if ptr == 1 and d in ("out", "inout"):
                return "value_" + d
        if k == "base" and n == "BSTR":
            if ptr == 0 and d == "in":
                return "bstr"
            if ptr == 1 and d == "out":
                return "bstr_out"
        if k == "base" and n == "REFIID" and d == "in":
            return "iid"
        if k == "void" and ptr == 2 and d == "out" and self.iid_is:
            return "iid_is_out"
        if k == "interface":
            copy = n in self.by_value
            if ptr == 1 and d == "in":
                return "block" if copy else "interface"
            if ptr == 2 and d == "out":
                return "block_out" if copy else "interface_out"
        if k == "struct" and ptr == 1 and n in self.structs and d in ("in", "out"):
            return "struct_" + d
        raise Unsupported(f"{d} {n}{'*' * ptr} {self.name}")

    # --- proxy side -------------------------------------------------------
    def proxy_check(self):
        if self.shape in ("value_out", "value_inout", "bstr_out", "iid_is_out", "block_out", "interface_out",
                          "struct_in", "struct_out"):
            return [f"if (!{self.name}) return E_POINTER;"]
        return []

    def proxy_clear(self):
        if self.shape in ("bstr_out", "iid_is_out", "block_out", "interface_out"):
            return [f"*{self.name} = nullptr;"]
        return []

    def proxy_write(self):
        s, n = self.shape, self.name
        return {
            "value": [f"WriteValue(w, {n});"],
            "value_inout": [f"WriteValue(w, *{n});"],
            "bstr": [f"WriteBstr(w, {n});"],
            "iid": [f"w.Guid({n});"],
            "interface": [f"WriteInterface(w, *ref_.connection(), {n});"],
            "block": [f"if (HRESULT hr = WriteMemoryBlock(w, {n}); FAILED(hr)) return ref_.Abandon(hr);"],
            "struct_in": [f"Write{self.type_name}(w, *{n});"],
        }.get(s, [])

    def proxy_read(self):
        s, n, t = self.shape, self.name, self.type_name
        fail = "return RPC_E_INVALID_DATAPACKET;"
        return {
            "value_out": [f"if (!ReadValue(r, {n})) {fail}"],
            "value_inout": [f"if (!ReadValue(r, {n})) {fail}"],
            "bstr_out": [f"if (HRESULT e = ReadBstr(r, {n}); FAILED(e)) return e;"],
            "iid_is_out": [f"if (HRESULT e = ReadInterface(r, ref_.connection(), {self.iid_is}, {n}); FAILED(e)) return e;"],
            "interface_out": [f"if (HRESULT e = ReadInterface(r, ref_.connection(), {t}::iid, reinterpret_cast<void**>({n})); FAILED(e)) return e;"],
            "block_out": [f"{{ com::ComPtr<{t}> copy; if (HRESULT e = ReadMemoryBlock(r, &copy); FAILED(e)) return e; *{n} = copy.Detach(); }}"],
            "struct_out": [f"if (!Read{t}(r, {n})) {fail}"],
        }.get(s, [])

    # --- stub side --------------------------------------------------------
    def stub_read(self):
        s, n, t = self.shape, self.name, self.type_name
        fail = "return RPC_E_INVALID_DATAPACKET;"
        return {
            "value": [f"{t} {n}{{}};", f"if (!ReadValue(in, &{n})) {fail}"],
            "value_out": [f"{t} {n}{{}};"],
            "value_inout": [f"{t} {n}{{}};", f"if (!ReadValue(in, &{n})) {fail}"],
            "bstr": [f"automation::Bstr {n};", f"if (HRESULT e = ReadBstr(in, {n}.ReleaseAndGetAddressOf()); FAILED(e)) return e;"],
            "bstr_out": [f"automation::Bstr {n};"],
            "iid": [f"IID {n}{{}};", f"if (!in.Guid(&{n})) {fail}"],
            "iid_is_out": [f"com::ComPtr<IUnknown> {n};"],
            "interface": [f"com::ComPtr<{t}> {n};", f"if (HRESULT e = ReadInterface(in, connection, &{n}); FAILED(e)) return e;"],
            "interface_out": [f"com::ComPtr<{t}> {n};"],
            "block": [f"com::ComPtr<{t}> {n};", f"if (HRESULT e = ReadMemoryBlock(in, &{n}); FAILED(e)) return e;"],
            "block_out": [f"com::ComPtr<{t}> {n};"],
            "struct_in": [f"{t} {n}{{}};", f"if (!Read{t}(in, &{n})) {fail}"],
            "struct_out": [f"{t} {n}{{}};"],
        }[s]

    def stub_arg(self):
        s, n = self.shape, self.name
        return {
            "value": n, "iid": n,
            "value_out": f"&{n}", "value_inout": f"&{n}", "struct_in": f"&{n}", "struct_out": f"&{n}",
            "bstr": f"{n}.Get()", "bstr_out": f"{n}.ReleaseAndGetAddressOf()",
            "iid_is_out": f"reinterpret_cast<void**>({n}.ReleaseAndGetAddressOf())",
            "interface": f"{n}.Get()", "block": f"{n}.Get()",
            "interface_out": f"{n}.ReleaseAndGetAddressOf()", "block_out": f"{n}.ReleaseAndGetAddressOf()",
        }[s]

    def stub_write(self):
        s, n, t = self.shape, self.name, self.type_name
        return {
            "value_out": [f"WriteValue(out, {n});"],
            "value_inout": [f"WriteValue(out, {n});"],
            "bstr_out": [f"WriteBstr(out, {n}.Get());"],
            "iid_is_out": [f"WriteInterface(out, *connection, {n}.Get());"],
            "interface_out": [f"WriteInterface(out, *connection, {n}.Get());"],
            "block_out": [f"if (HRESULT e = WriteMemoryBlock(out, {n}.Get()); FAILED(e)) return e;"],
            "struct_out": [f"Write{t}(out, {n});"],
        }.get(s, [])

    def declaration(self, cpp_type):
        return f"{cpp_type} {self.name}"


def struct_helpers(struct):
    name = struct["name"]
    writes, reads = [], []
    for f in struct["fields"]:
        t = f["type"]
        if f["array"] or t["pointers"] or t["kind"] not in ("base", "enum") or (
                t["kind"] == "base" and t["name"] not in SCALARS):
            raise Unsupported(f"field {name}.{f['name']}")
        writes.append(f"  WriteValue(out, value.{f['name']});")
        reads.append(f"ReadValue(in, &value->{f['name']})")
    return [
        f"[[maybe_unused]] void Write{name}(Writer& out, const {name}& value) {{",
        *writes,
        "}",
        f"[[maybe_unused]] bool Read{name}(Reader& in, {name}* value) {{",
        "  return " + " && ".join(reads) + ";",
        "}",
        "",
    ]


def indent(lines, n):
    return [" " * n + line for line in lines]


def generate(desc, name, by_value):
    structs = {s["name"]: s for s in desc["structs"]}
    out = [
        "// Generated by tools/rpcgen from " + desc["source"] + ": proxies and stubs. Do not edit.",
        f"#include <rpc/{name}_rpc.h>",
        "",
        "#include <rpc/marshal.h>",
        "",
        "#include <automation/bstr.h>",
        f"#include <{desc['header']}>",
        "",
        "namespace rpc {",
        "",
        "namespace {",
        "",
    ]
    for s in desc["structs"]:
        out += struct_helpers(s)
    table = []
    for iface in desc["interfaces"]:
        iname = iface["name"]
        if iname in by_value:
            continue
        if iface["base"] != "IUnknown" or iface["dispatch"]:
            raise Unsupported(f"{iname}: only IUnknown-based custom interfaces")
        proxy, stub = [], []
        for m in iface["methods"]:
            params = [Param(p, by_value, structs) for p in m["params"]]
            decl = ", ".join(f"{p_['type']['cpp']} {p_['name']}" for p_ in m["params"])
            body = []
            for p in params:
                body += p.proxy_check()
            for p in params:
                body += p.proxy_clear()
            body += ["std::vector<uint8_t> in_, out_;", "Writer w(in_);"]
            for p in params:
                body += p.proxy_write()
            if "batchable" in m["attributes"]:
                if any(p.direction != "in" for p in params):
                    raise Unsupported(f"{iname}::{m['name']}: a batchable method takes only [in] parameters")
                body = [line for line in body if line != "std::vector<uint8_t> in_, out_;"]
                body.insert(body.index("Writer w(in_);"), "std::vector<uint8_t> in_;")
                body += [f"return ref_.CallBatchable({m['slot']}, std::move(in_));"]
            else:
                body += [f"HRESULT hr = ref_.Call({m['slot']}, std::move(in_), &out_);", "if (FAILED(hr)) return hr;",
                         "Reader r(out_);"]
                for p in params:
                    body += p.proxy_read()
                body += ["return hr;"]
            proxy += [f"HRESULT {m['cpp_name']}({decl}) override {{", *indent(body, 2), "}"]

            case = []
            for p in params:
                case += p.stub_read()
            case += ["if (!in.AtEnd()) return RPC_E_INVALID_DATAPACKET;",
                     f"HRESULT hr = target->{m['cpp_name']}({', '.join(p.stub_arg() for p in params)});",
                     "if (FAILED(hr)) return hr;"]
            for p in params:
                case += p.stub_write()
            case += ["return hr;"]
            stub += [f"case {m['slot']}: {{", *indent(case, 2), "}"]
        out += [
            f"class {iname}Proxy : public Proxy<{iname}> {{",
            " public:",
            "  using Proxy::Proxy;",
            *indent(proxy, 2),
            "};",
            "",
            f"HRESULT Make{iname}Proxy(const std::shared_ptr<Connection>& connection, uint64_t object, void** ppv) {{",
            f"  return com::MakeAndQuery<{iname}Proxy>({iname}::iid, ppv, connection, object);",
            "}",
            "",
            f"HRESULT {iname}Stub(IUnknown* object, uint32_t method, Reader& in, Writer& out,",
            f"    [[maybe_unused]] const std::shared_ptr<Connection>& connection) {{",
            f"  auto* target = static_cast<{iname}*>(object);",
            "  switch (method) {",
            *indent(stub, 4),
            "    default:",
            "      return RPC_E_INVALID_DATAPACKET;",
            "  }",
            "}",
            "",
        ]
        table.append(f"    {{&{iname}::iid, &Make{iname}Proxy, &{iname}Stub}},")
    out += [
        "}  // namespace",
        "",
        f"void Register{camel(name)}Marshalers() {{",
        "  static const InterfaceMarshaler kMarshalers[] = {",
        *table,
        "  };",
        "  RegisterMarshalers(kMarshalers);",
        "}",
        "",
        "}  // namespace rpc",
        "",
    ]
    header = [
        "// Generated by tools/rpcgen from " + desc["source"] + ". Do not edit.",
        "#pragma once",
        "",
        "namespace rpc {",
        "",
        f"// Lets the interfaces of {desc['source']} cross processes.",
        f"void Register{camel(name)}Marshalers();",
        "",
        "}  // namespace rpc",
        "",
    ]
    return "\n".join(header), "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("json")
    ap.add_argument("--name", required=True)
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--by-value", action="append", default=[])
    args = ap.parse_args()
    with open(args.json, encoding="utf-8") as f:
        desc = json.load(f)
    try:
        header, source = generate(desc, args.name, set(args.by_value))
    except Unsupported as e:
        sys.exit(f"rpcgen: {args.json}: unsupported: {e}")
    import os
    os.makedirs(os.path.join(args.out_dir, "rpc"), exist_ok=True)
    for path, text in ((os.path.join(args.out_dir, "rpc", f"{args.name}_rpc.h"), header),
                       (os.path.join(args.out_dir, f"{args.name}_rpc.cpp"), source)):
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
