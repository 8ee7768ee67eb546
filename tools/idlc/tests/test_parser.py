"""The subset's constructs parse into the tree, and bad input fails with
the line it is on."""

import unittest

from support import DUAL, IUNKNOWN_BASED, compile_text

from idl.errors import IdlError
from idl.parser import parse_text
from idl import syntax as s


class ConstructsTest(unittest.TestCase):
    def test_every_top_level_construct(self):
        tree = parse_text("""
            // line comment
            /* block
               comment */
            import "a.idl", "b.idl";
            cpp_quote("#define X \\"y\\"")
            interface IFwd;
            typedef [uuid(11111111-2222-3333-4444-555555555555), helpstring("e")]
            enum tagE { A = 0, B, C = 0x10, D = -1, F = 1 << 4 | 2 } E;
            enum Plain { P1 };
            typedef struct tagS { long a; DATE b; unsigned char c[16]; } S;
            struct Bare { short x; };
            [uuid(11111111-2222-3333-4444-555555555555), version(1.0), helpstring("lib")]
            library L {
                importlib("stdole2.tlb");
                [uuid(11111111-2222-3333-4444-555555555556)]
                dispinterface _IEv { properties: methods: [id(1)] void OnX([in] long a); };
                [uuid(11111111-2222-3333-4444-555555555557)]
                coclass C { [default] interface IFwd; [default, source] dispinterface _IEv; };
            };
            """, "t.idl")
        kinds = [type(item).__name__ for item in tree.items]
        self.assertEqual(kinds, ["Import", "Import", "CppQuote", "Interface", "EnumDef",
                                 "EnumDef", "StructDef", "StructDef", "Library"])
        self.assertEqual(tree.items[2].text, '#define X "y"')
        self.assertTrue(tree.items[3].forward)
        enum = tree.items[4]
        self.assertEqual((enum.tag, enum.name), ("tagE", "E"))
        self.assertEqual(tree.items[6].fields[2].array, [16])
        library = tree.items[8]
        self.assertEqual([type(i).__name__ for i in library.items], ["DispInterface", "Coclass"])
        self.assertEqual([a.name for a in library.items[1].members[1].attrs], ["default", "source"])

    def test_method_and_parameter_forms(self):
        tree = parse_text("""
            [object, uuid(11111111-2222-3333-4444-555555555555)]
            interface I : IUnknown {
                HRESULT Reset(void);
                HRESULT Empty();
                [propget, id(0x60020004)] HRESULT Count([out, retval] long* p);
                [id(-4)] HRESULT M([in] unsigned long a, [in, optional, defaultvalue(-1)] long b,
                                   [in] SAFEARRAY(BSTR) c, [out] IUnknown** d,
                                   [in, size_is(n)] byte* buf, [in] unsigned long n,
                                   [out, size_is(, *pn)] unsigned char** pp, [out] long* pn);
            };""", "t.idl")
        methods = tree.items[0].methods
        self.assertEqual([len(m.params) for m in methods], [0, 0, 1, 8])
        params = methods[3].params
        self.assertEqual(params[0].type.name, "unsigned long")
        self.assertEqual(params[2].type.spelled(), "SAFEARRAY(BSTR)")
        self.assertEqual(params[3].type.pointers, 2)
        self.assertEqual(params[6].attrs[1].value, [None, "*pn"])
        self.assertEqual(methods[2].attrs[1].value, ("num", 0x60020004))

    def test_guid_may_be_quoted(self):
        tree = parse_text('[uuid("11111111-2222-3333-4444-555555555555")] library L { };', "t.idl")
        self.assertEqual(tree.items[0].attrs[0].value, "11111111-2222-3333-4444-555555555555")


class ErrorTest(unittest.TestCase):
    CASES = [
        # (text, line, words in the message)
        ("[object, uuid(11111111-2222-3333-4444-555555555555), dule]\ninterface I : IUnknown {};",
         1, "unknown attribute 'dule'"),
        (IUNKNOWN_BASED % "HRESULT A([in] lnog x);", 5, "unknown type 'lnog'"),
        (IUNKNOWN_BASED % "HRESULT A([in] long x)\nHRESULT B();", 5, "expected ';'"),
        (DUAL % "[id(1)] HRESULT A();\n[id(1)] HRESULT B();", 6, "duplicate dispid 1"),
        (IUNKNOWN_BASED % "HRESULT A([out, retval] long* a, [in] long b);", 5,
         "must be the last parameter"),
        (IUNKNOWN_BASED % "[propput] HRESULT A([out] long* a);", 5, "needs an [in] value"),
        (IUNKNOWN_BASED % "[propput] HRESULT A();", 5, "needs an [in] value"),
        (IUNKNOWN_BASED % "[propget] HRESULT A([in] long a);", 5, "needs an [out] value"),
        (IUNKNOWN_BASED % "HRESULT A([retval] long* a);", 5, "must also be [out]"),
        (IUNKNOWN_BASED % "HRESULT A([out] long a);", 5, "must be a pointer"),
        (IUNKNOWN_BASED % "HRESULT A([in] ICustom a);", 5, "must be passed by pointer"),
        (IUNKNOWN_BASED % "HRESULT A([in] long a, [in] long a);", 5, "duplicate parameter"),
        (IUNKNOWN_BASED % "HRESULT A([in, size_is(n)] long* a);", 5, "names no parameter"),
        (IUNKNOWN_BASED % "[in] HRESULT A();", 5, "not allowed on a method"),
        (IUNKNOWN_BASED % "[propget, propput] HRESULT A([out] long* a);", 5, "more than one"),
        (IUNKNOWN_BASED % "HRESULT A();\nHRESULT A();", 6, "declared twice"),
        (DUAL % "[propget] HRESULT a([out, retval] long* v);\n"
                "[propput] HRESULT A([in] long v);", 6, "differ only in case"),
        (DUAL % "[propget, id(1)] HRESULT A([out, retval] long* v);\n"
                "[propput, id(2)] HRESULT A([in] long v);", 6, "different dispids"),
        (DUAL % "long A();", 5, "must return HRESULT"),
        ("[object, uuid(11111111-2222-3333-4444-555555555555)]\ninterface I : IUnknown {\n"
         "HRESULT A(); ", 3, "not closed"),
        ("[object, uuid(1111-2222)]\ninterface I : IUnknown {};", 1, "malformed uuid"),
        ("[object]\ninterface I : IUnknown {};", 2, "needs a uuid"),
        ("[object, uuid(11111111-2222-3333-4444-555555555555)]\ninterface I : INope {};", 2,
         "unknown base interface"),
        ("[object, dual, uuid(11111111-2222-3333-4444-555555555555)]\ninterface I : IUnknown {};",
         2, "must derive from IDispatch"),
        ("[uuid(11111111-2222-3333-4444-555555555555)]\ndispinterface D { properties: methods:\n"
         "void OnX(); };", 3, "needs id(n)"),
        ("[uuid(11111111-2222-3333-4444-555555555555)]\ndispinterface D { properties: methods:\n"
         "[id(1)] void A();\n[id(1)] void B(); };", 4, "duplicate dispid 1"),
        ("[uuid(11111111-2222-3333-4444-555555555555)]\ncoclass C {\ninterface INope; };", 3,
         "unknown interface 'INope'"),
        ("enum E { A, B };\nenum F { A };", 2, "'A' is already defined"),
        ("typedef struct tagS { long a; long a; } S;", 1, "duplicate field"),
        ("import \"missing.idl\";", 1, "cannot find imported file"),
        ("#include <x.h>", 1, "preprocessor"),
        ("/* never closed", 1, "unterminated comment"),
        ("cpp_quote(\"x)\n", 1, "unterminated string"),
        ("typedef long L;", 1, "only enum and struct"),
    ]

    def test_bad_input_names_the_line(self):
        for text, line, words in self.CASES:
            with self.subTest(words=words):
                with self.assertRaises(IdlError) as caught:
                    compile_text(text)
                self.assertEqual(caught.exception.line, line, str(caught.exception))
                self.assertIn(words, caught.exception.message)
                self.assertRegex(str(caught.exception), rf"main\.idl:{line}: error: ")


if __name__ == "__main__":
    unittest.main()
