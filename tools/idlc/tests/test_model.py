"""Semantic rules: DISPIDs, vtable slots, type mapping, struct layout,
imports and the generated texts that depend on them."""

import json
import unittest

from support import DUAL, IUNKNOWN_BASED, compile_text, method_of

from idl import describe, dispatch, header
from idl.errors import IdlError

POSITIONS = """
[object, dual, uuid(33E8F185-34CA-4229-9FD6-A01568D16E34)]
interface IPositionCollection : IDispatch {
    [id(1)] HRESULT Add([in] long a);
    [id(2)] HRESULT Insert([in] long i, [in] long a);
    [id(3)] HRESULT Remove([in] long i);
    [id(4)] HRESULT RemoveAll();
    [propget] HRESULT Count([out, retval] long* pnCount);
    [propget, id(0)] HRESULT Item([in] long n, [out, retval] IUnknown** pp);
    [propget, id(-4)] HRESULT _NewEnum([out, retval] IUnknown** pp);
};
[object, dual, uuid(33E8F185-34CA-4229-9FD6-A01568D16E35)]
interface IMore : IPositionCollection {
    [propget] HRESULT Name([out, retval] BSTR* v);
    [propput] HRESULT Name([in] BSTR v);
    HRESULT Go();
    [id(7)] HRESULT Fixed();
};
"""


class DispidTest(unittest.TestCase):
    def test_automatic_dispids_follow_depth_and_function_index(self):
        module = compile_text(POSITIONS)
        dispids = {m.cpp_name: m.dispid for m in module.items[0].methods}
        self.assertEqual(dispids, {"Add": 1, "Insert": 2, "Remove": 3, "RemoveAll": 4,
                                   "get_Count": 0x60020004, "get_Item": 0, "get__NewEnum": -4})
        # One level deeper: 0x6003....; the put shares the get's id; indexes keep counting.
        dispids = {m.cpp_name: m.dispid for m in module.items[1].methods}
        self.assertEqual(dispids, {"get_Name": 0x60030000, "put_Name": 0x60030000,
                                   "Go": 0x60030002, "Fixed": 7})

    def test_dispid_literals_in_the_table(self):
        text = dispatch.generate(compile_text(POSITIONS), "main.idl")
        self.assertIn('{"Count", static_cast<DISPID>(0x60020004), DISPATCH_PROPERTYGET', text)
        self.assertIn('{"_NewEnum", -4, DISPATCH_PROPERTYGET', text)
        self.assertIn("&IPositionCollection::dispatch_info()", text)  # IMore's base table


class SlotTest(unittest.TestCase):
    def test_slots_count_from_the_start_of_the_vtable(self):
        module = compile_text(IUNKNOWN_BASED % "HRESULT A();\nHRESULT B();" + """
            [object, uuid(11111111-2222-3333-4444-777777777777)]
            interface IDerived : ICustom { HRESULT C(); };""" + DUAL % "HRESULT D();")
        slots = [(m.cpp_name, m.slot) for i in module.items for m in i.methods]
        self.assertEqual(slots, [("A", 3), ("B", 4), ("C", 5), ("D", 7)])
        described = json.loads(describe.generate(module, "main.idl"))
        self.assertEqual([i["kind"] for i in described["interfaces"]], ["custom", "custom", "dual"])
        self.assertEqual(described["interfaces"][1]["first_slot"], 5)


class TypeMappingTest(unittest.TestCase):
    CASES = [
        # (IDL parameter, C++ declaration, vt, thunk argument)
        ("[in] long x", "LONG x", "VT_I4", "a[0].lVal"),
        ("[in] unsigned long x", "ULONG x", "VT_UI4", "a[0].ulVal"),
        ("[in] short x", "SHORT x", "VT_I2", "a[0].iVal"),
        ("[in] unsigned short x", "USHORT x", "VT_UI2", "a[0].uiVal"),
        ("[in] int x", "INT x", "VT_INT", "a[0].intVal"),
        ("[in] unsigned int x", "UINT x", "VT_UINT", "a[0].uintVal"),
        ("[in] char x", "char x", "VT_I1", "a[0].cVal"),
        ("[in] unsigned char x", "BYTE x", "VT_UI1", "a[0].bVal"),
        ("[in] byte x", "BYTE x", "VT_UI1", "a[0].bVal"),
        ("[in] float x", "float x", "VT_R4", "a[0].fltVal"),
        ("[in] double x", "double x", "VT_R8", "a[0].dblVal"),
        ("[in] BSTR x", "BSTR x", "VT_BSTR", "a[0].bstrVal"),
        ("[in] VARIANT x", "VARIANT x", "VT_VARIANT", "a[0]"),
        ("[in] VARIANT* x", "VARIANT* x", "VT_VARIANT", "&a[0]"),
        ("[out] VARIANT* x", "VARIANT* x", "VT_VARIANT", "&a[0]"),
        ("[in] VARIANT_BOOL x", "VARIANT_BOOL x", "VT_BOOL", "a[0].boolVal"),
        ("[in] DATE x", "DATE x", "VT_DATE", "a[0].date"),
        ("[in] CY x", "CY x", "VT_CY", "a[0].cyVal"),
        ("[in] HRESULT x", "HRESULT x", "VT_ERROR", "a[0].scode"),
        ("[in] SCODE x", "SCODE x", "VT_ERROR", "a[0].scode"),
        ("[in] OLE_COLOR x", "OLE_COLOR x", "VT_UI4", "a[0].ulVal"),
        ("[in] OLE_HANDLE x", "OLE_HANDLE x", "VT_UINT", "a[0].uintVal"),
        ("[in] E x", "E x", "VT_I4", "static_cast<E>(a[0].lVal)"),
        ("[out] E* x", "E* x", "VT_I4", "reinterpret_cast<E*>(&a[0].lVal)"),
        ("[in] SAFEARRAY(BSTR) x", "SAFEARRAY* x", "VT_ARRAY | VT_BSTR", "a[0].parray"),
        ("[out] SAFEARRAY(VARIANT)* x", "SAFEARRAY** x", "VT_ARRAY | VT_VARIANT",
         "&a[0].parray"),
        ("[in, out] long* x", "LONG* x", "VT_I4", "&a[0].lVal"),
        ("[out] BSTR* x", "BSTR* x", "VT_BSTR", "&a[0].bstrVal"),
        ("[in] IUnknown* x", "IUnknown* x", "VT_UNKNOWN", "a[0].punkVal"),
        ("[out] IUnknown** x", "IUnknown** x", "VT_UNKNOWN", "&a[0].punkVal"),
        ("[in] IDispatch* x", "IDispatch* x", "VT_DISPATCH",
         "reinterpret_cast<IDispatch*>(a[0].punkVal)"),
        ("[in] IAuto* x", "IAuto* x", "VT_DISPATCH", "reinterpret_cast<IAuto*>(a[0].punkVal)"),
        ("[out] ICustom** x", "ICustom** x", "VT_UNKNOWN",
         "reinterpret_cast<ICustom**>(&a[0].punkVal)"),
    ]

    def test_types_map_to_fixed_width_cpp_and_variant_fields(self):
        prelude = "typedef enum tagE { E0 } E;\n" + IUNKNOWN_BASED % "HRESULT Nop();"
        for param, cpp, vt, arg in self.CASES:
            with self.subTest(param=param):
                module = compile_text(prelude + DUAL % f"HRESULT M({param});")
                method = method_of(module, "IAuto", "M")
                self.assertEqual(header.param_list(method.params), cpp)
                p = method.params[0]
                self.assertEqual(p.automation.vt, vt)
                self.assertEqual(p.automation.arg.format(a="a[0]"), arg)

    def test_members_without_a_variant_form_stay_out_of_the_table(self):
        module = compile_text(DUAL % """
            HRESULT Site([in] REFIID riid, [out, iid_is(riid)] void** ppv);
            HRESULT Box([in] RECT* r);
            HRESULT Ext([in] IElsewhere* p);
            HRESULT Fine([in] long a);""")
        described = json.loads(describe.generate(module, "main.idl"))
        flags = {m["name"]: m["dispatchable"] for m in described["interfaces"][0]["methods"]}
        self.assertEqual(flags, {"Site": False, "Box": False, "Ext": False, "Fine": True})
        text = dispatch.generate(module, "main.idl")
        self.assertIn('"Fine"', text)
        self.assertNotIn('"Site"', text)
        h = header.generate(module, "main.idl")
        self.assertIn("virtual HRESULT Site(REFIID riid, void** ppv) = 0;", h)
        self.assertIn("struct IElsewhere;", h)  # external names are forward-declared
        self.assertIn("#include <gdi/types.h>", h)


class LayoutTest(unittest.TestCase):
    def test_struct_offsets_follow_natural_alignment(self):
        module = compile_text("""
            typedef enum tagK { K0 } K;
            typedef struct tagInner { short s; double d; } Inner;
            typedef struct tagRec { char c; long l; Inner in; unsigned char b[3]; BSTR t;
                                    K k; VARIANT v; } Rec;""")
        rec = module.items[2]
        self.assertEqual([(f.name, f.offset) for f in rec.fields],
                         [("c", 0), ("l", 4), ("in", 8), ("b", 24), ("t", 32), ("k", 40),
                          ("v", 48)])
        self.assertEqual((rec.size, rec.align), (64, 8))
        h = header.generate(module, "main.idl")
        self.assertIn("static_assert(sizeof(tagRec) == 64);", h)
        self.assertIn("static_assert(offsetof(tagRec, v) == 48);", h)
        self.assertIn("using Rec = tagRec;", h)

    def test_enum_values_count_on_from_the_last_given_one(self):
        module = compile_text("enum E { A = 5, B, C = 0x10 | A, D, N = -2, M };")
        self.assertEqual(module.items[0].values,
                         [("A", 5), ("B", 6), ("C", 21), ("D", 22), ("N", -2), ("M", -1)])


class ImportTest(unittest.TestCase):
    def test_imported_definitions_resolve_and_are_included(self):
        base = DUAL % "HRESULT A();" + "typedef enum tagColor { Red } Color;"
        middle = 'import "base.idl";\n' + """
            [object, dual, uuid(11111111-2222-3333-4444-888888888888)]
            interface IMiddle : IAuto { HRESULT B([in] Color c); };"""
        main = 'import "middle.idl";\n' + """
            [object, dual, uuid(11111111-2222-3333-4444-999999999999)]
            interface ITop : IMiddle { HRESULT C([in] IAuto* p, [in] Color c); };"""
        module = compile_text(main, {"base.idl": base, "middle.idl": middle})
        top = module.items[0]
        self.assertEqual(top.first_slot, 9)
        self.assertEqual(top.methods[0].dispid, 0x60040000)
        h = header.generate(module, "main.idl")
        self.assertIn("#include <ifc/middle.h>", h)
        self.assertNotIn("struct IAuto;", h)
        described = json.loads(describe.generate(module, "main.idl"))
        self.assertEqual(described["imports"], [{"header": "ifc/middle.h", "json": "ifc/middle.json"}])

    def test_a_name_defined_in_an_import_cannot_be_defined_again(self):
        with self.assertRaises(IdlError) as caught:
            compile_text('import "base.idl";\nenum Colour { Blue };',
                         {"base.idl": "enum Colour { Red };"})
        self.assertEqual(caught.exception.line, 2)
        self.assertIn("already defined in base.idl", caught.exception.message)

    def test_system_imports_are_built_in(self):
        compile_text('import "oaidl.idl";\nimport "ocidl.idl";\n')


class DescriptionTest(unittest.TestCase):
    def test_buffers_and_defaults_are_described(self):
        module = compile_text(IUNKNOWN_BASED % """
            HRESULT Get([out, size_is(, *pn)] unsigned char** pp, [out] unsigned long* pn);
            HRESULT Set([in, size_is(n), length_is(n)] byte* p, [in] unsigned long n,
                        [in, defaultvalue("x")] BSTR s);""")
        described = json.loads(describe.generate(module, "main.idl"))
        get, put = described["interfaces"][0]["methods"]
        self.assertEqual(get["params"][0]["size_is"], [None, "*pn"])
        self.assertEqual(get["params"][0]["direction"], "out")
        self.assertEqual(put["params"][0]["size_is"], ["n"])
        self.assertEqual(put["params"][0]["length_is"], ["n"])
        self.assertEqual(put["params"][2]["defaultvalue"], {"text": '"x"', "value": "x"})

    def test_event_invoker_packs_arguments_in_reverse_order(self):
        module = compile_text("""
            [uuid(11111111-2222-3333-4444-555555555555)]
            dispinterface _IEvents { properties: methods:
                [id(3)] void OnX([in] long a, [in] BSTR b, [in, out] VARIANT_BOOL* c); };""")
        text = dispatch.generate(module, "main.idl")
        self.assertIn("args[2].vt = VT_I4;\n  args[2].lVal = a;", text)
        self.assertIn("args[1].vt = VT_BSTR;\n  args[1].bstrVal = b;", text)
        self.assertIn("args[0].vt = VT_BOOL | VT_BYREF;\n  args[0].byref = c;", text)
        self.assertIn("sink->Invoke(3, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,",
                      text)


if __name__ == "__main__":
    unittest.main()
