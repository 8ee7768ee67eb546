// The document object as the components use it: created by its programmatic
// identifier, loading, selecting by path, text, elements and attributes, and
// the safe loading rules.
#include "dom_support.h"

#include <zn_testing/script_call.h>
#include <zn_testing/temp_root.h>

#include <automation/safearray.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace dom_test;

TEST(XmlDocument, IsCreatedByProgIdAndReachedByName) {
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(doc);
  zn_testing::ScriptObject script(doc.As<IDispatch>());
  EXPECT_EQ(script.Put(u"async", false), S_OK);
  zn_testing::ScriptResult loaded = script.Call(u"loadXML", {u"<a><b>x</b></a>"});
  ASSERT_EQ(loaded.hr, S_OK);
  EXPECT_EQ(loaded.value.value().boolVal, VARIANT_TRUE);
  zn_testing::ScriptResult node = script.Call(u"selectSingleNode", {u"/a/b"});
  ASSERT_EQ(node.hr, S_OK);
  EXPECT_EQ(zn_testing::ScriptObject(node.value.AsObject()).Get(u"text").value.AsText(), u"x");
}

TEST(XmlDocument, SelectsByAbsoluteAndRelativePaths) {
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(LoadXml(doc.Get(), u"<r><g><v>1</v><v>2</v></g><g><v>3</v></g><w>4</w></r>"));

  com::ComPtr<IXMLDOMNodeList> all;
  ASSERT_EQ(doc->selectNodes(Bstr(u"/r/g/v").Get(), all.ReleaseAndGetAddressOf()), S_OK);
  LONG length = 0;
  all->get_length(&length);
  ASSERT_EQ(length, 3);
  std::u16string texts;
  for (LONG i = 0; i < length; ++i) {
    com::ComPtr<IXMLDOMNode> item;
    ASSERT_EQ(all->get_item(i, item.ReleaseAndGetAddressOf()), S_OK);
    texts += Text(item.Get());
  }
  EXPECT_EQ(texts, u"123");  // document order
  com::ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(all->get_item(3, none.ReleaseAndGetAddressOf()), S_FALSE);

  com::ComPtr<IXMLDOMNode> group = Select(doc.Get(), u"/r/g");
  ASSERT_TRUE(group);
  EXPECT_EQ(Text(Select(group.Get(), u"v").Get()), u"1");     // relative to the node
  EXPECT_EQ(Text(Select(group.Get(), u"/r/w").Get()), u"4");  // absolute from any node
  EXPECT_FALSE(Select(group.Get(), u"w"));                    // not a child of the group
  EXPECT_EQ(Text(Select(doc.Get(), u"r/w").Get()), u"4");     // relative to the document

  com::ComPtr<IXMLDOMNode> missing;
  EXPECT_EQ(doc->selectSingleNode(Bstr(u"/r/x").Get(), missing.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(missing);
  EXPECT_EQ(doc->selectSingleNode(Bstr(u"/R/w").Get(), missing.ReleaseAndGetAddressOf()),
            S_FALSE);  // names match exactly
  for (const char16_t* bad : {u"", u"/", u"/r//w", u"/r/w/"}) {
    EXPECT_EQ(doc->selectSingleNode(Bstr(bad).Get(), missing.ReleaseAndGetAddressOf()), E_INVALIDARG)
        << kernel::Utf16ToUtf8Lossy(bad);
  }
}

// The white-space rule: text nodes of white space only are dropped at load,
// and the text of a node loses its leading and trailing white space; white
// space inside is kept as it is.
TEST(XmlDocument, TextDropsOuterWhiteSpaceOnly) {
  struct Case {
    const char16_t* xml;
    const char16_t* text;
  } cases[] = {
      {u"<a>plain</a>", u"plain"},
      {u"<a>  two  words \t</a>", u"two  words"},
      {u"<a>\n\t 12345 \r\n</a>", u"12345"},
      {u"<a>   </a>", u""},
      {u"<a/>", u""},
      {u"<a> x <b> y </b> z </a>", u"x  y  z"},
      {u"<a><![CDATA[ <c> ]]></a>", u"<c>"},
      {u"<a>A&amp;B&#x3000;</a>", u"A&B\u3000"},  // the ideographic space is not XML white space
      {u"<a>x<!-- note -->y</a>", u"xy"},
  };
  for (const Case& c : cases) {
    com::ComPtr<IXMLDOMDocument> doc = NewDocument();
    ASSERT_TRUE(LoadXml(doc.Get(), c.xml)) << kernel::Utf16ToUtf8Lossy(c.xml);
    EXPECT_EQ(Text(Select(doc.Get(), u"/a").Get()), c.text) << kernel::Utf16ToUtf8Lossy(c.xml);
  }
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(LoadXml(doc.Get(), u"<a>\n  <b>1</b>\n  <c>2</c>\n</a>"));
  com::ComPtr<IXMLDOMNodeList> children;
  ASSERT_EQ(Select(doc.Get(), u"/a")->get_childNodes(children.ReleaseAndGetAddressOf()), S_OK);
  LONG length = 0;
  children->get_length(&length);
  EXPECT_EQ(length, 2);  // the indentation is gone
}

TEST(XmlDocument, TextIsSetAsTextNeverAsMarkup) {
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(LoadXml(doc.Get(), u"<a><b>old<c>child</c></b></a>"));
  com::ComPtr<IXMLDOMNode> b = Select(doc.Get(), u"/a/b");
  com::ComPtr<IXMLDOMNode> c = Select(b.Get(), u"c");
  ASSERT_EQ(b->put_text(Bstr(u"A&B <x/> &amp;").Get()), S_OK);
  EXPECT_EQ(Text(b.Get()), u"A&B <x/> &amp;");
  EXPECT_FALSE(Select(b.Get(), u"c"));
  com::ComPtr<IXMLDOMNodeList> children;
  b->get_childNodes(children.ReleaseAndGetAddressOf());
  LONG length = 0;
  children->get_length(&length);
  EXPECT_EQ(length, 1);
  com::ComPtr<IXMLDOMNode> text;
  children->get_item(0, text.ReleaseAndGetAddressOf());
  DOMNodeType type = NODE_INVALID;
  text->get_nodeType(&type);
  EXPECT_EQ(type, NODE_TEXT);
  EXPECT_EQ(Text(c.Get()), u"child");  // a removed node stays usable

  // Characters XML cannot hold are refused, not written.
  const char16_t nul_text[] = {u'a', 0, u'b'};
  EXPECT_EQ(b->put_text(Bstr(std::u16string_view(nul_text, 3)).Get()), E_INVALIDARG);
  EXPECT_EQ(b->put_text(Bstr(u"\u0001").Get()), E_INVALIDARG);
  EXPECT_EQ(b->put_text(Bstr(std::u16string(1, char16_t(0xD800))).Get()), E_INVALIDARG);
  EXPECT_EQ(Text(b.Get()), u"A&B <x/> &amp;");
}

TEST(XmlDocument, CreatesAndAppendsElementsWithOneRoot) {
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  com::ComPtr<IXMLDOMElement> root, second, child;
  ASSERT_EQ(doc->createElement(Bstr(u"Root").Get(), root.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(doc->createElement(Bstr(u"Other").Get(), second.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(doc->createElement(Bstr(u"Child").Get(), child.ReleaseAndGetAddressOf()), S_OK);
  com::ComPtr<IXMLDOMElement> none;
  EXPECT_EQ(doc->get_documentElement(none.ReleaseAndGetAddressOf()), S_FALSE);

  com::ComPtr<IXMLDOMNode> appended;
  ASSERT_EQ(doc->appendChild(root.Get(), appended.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(appended.Get(), static_cast<IXMLDOMNode*>(root.Get()));
  EXPECT_EQ(doc->appendChild(second.Get(), nullptr), E_FAIL);  // a second root
  ASSERT_EQ(root->appendChild(child.Get(), nullptr), S_OK);
  EXPECT_EQ(child->appendChild(root.Get(), nullptr), E_INVALIDARG);  // would make a cycle
  EXPECT_EQ(child->put_text(Bstr(u"v").Get()), S_OK);
  EXPECT_EQ(Text(Select(doc.Get(), u"/Root/Child").Get()), u"v");

  com::ComPtr<IXMLDOMElement> top;
  ASSERT_EQ(doc->get_documentElement(top.ReleaseAndGetAddressOf()), S_OK);
  Bstr name;
  top->get_nodeName(name.ReleaseAndGetAddressOf());
  EXPECT_EQ(name.View(), u"Root");

  // Names must be plain XML names; nodes of another document are refused.
  for (const char16_t* bad : {u"", u"1a", u"a b", u"p:a", u"<a>"})
    EXPECT_EQ(doc->createElement(Bstr(bad).Get(), none.ReleaseAndGetAddressOf()), E_INVALIDARG);
  com::ComPtr<IXMLDOMDocument> other = NewDocument();
  com::ComPtr<IXMLDOMElement> foreign;
  other->createElement(Bstr(u"F").Get(), foreign.ReleaseAndGetAddressOf());
  EXPECT_EQ(root->appendChild(foreign.Get(), nullptr), E_INVALIDARG);
}

TEST(XmlDocument, ReadsAndWritesAttributesAsText) {
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(LoadXml(doc.Get(), u"<a k='1 &amp; 2'/>"));
  com::ComPtr<IXMLDOMElement> a;
  ASSERT_EQ(doc->get_documentElement(a.ReleaseAndGetAddressOf()), S_OK);
  VARIANT value;
  ASSERT_EQ(a->getAttribute(Bstr(u"k").Get(), &value), S_OK);
  EXPECT_EQ(automation::BstrView(value.bstrVal), u"1 & 2");
  VariantClear(&value);
  EXPECT_EQ(a->getAttribute(Bstr(u"missing").Get(), &value), S_FALSE);
  EXPECT_EQ(value.vt, VT_NULL);

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"A&B \"q\"");
  EXPECT_EQ(a->setAttribute(Bstr(u"k").Get(), text), S_OK);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = -7;
  EXPECT_EQ(a->setAttribute(Bstr(u"n").Get(), number), S_OK);
  EXPECT_EQ(a->setAttribute(Bstr(u"bad name").Get(), text), E_INVALIDARG);
  VariantClear(&text);
  ASSERT_EQ(a->getAttribute(Bstr(u"k").Get(), &value), S_OK);
  EXPECT_EQ(automation::BstrView(value.bstrVal), u"A&B \"q\"");
  VariantClear(&value);
  ASSERT_EQ(a->getAttribute(Bstr(u"n").Get(), &value), S_OK);
  EXPECT_EQ(automation::BstrView(value.bstrVal), u"-7");
  VariantClear(&value);
}

// Loading reads local files only, refuses document type declarations (so no
// entity is declared, expanded or fetched) and anything too large, and a
// failed load leaves the document empty.
TEST(XmlDocument, LoadsSafelyOrNotAtAll) {
  zn_testing::TempDir dir;
  WriteBytes(dir.path() / "secret.txt", "SECRET");
  const std::string refused[] = {
      "",
      "not xml",
      "<a><b></a>",
      "<a/><b/>",
      "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM 'file://" + (dir.path() / "secret.txt").string() + "'>]><a>&e;</a>",
      "<!DOCTYPE a SYSTEM 'http://127.0.0.1:9/a.dtd'><a/>",
      "<!DOCTYPE a [<!ENTITY a0 'xxxxxxxxxx'><!ENTITY a1 '&a0;&a0;&a0;&a0;&a0;'>]><a>&a1;</a>",
      "<a>&undeclared;</a>",
      "<p:a/>",
  };
  for (const std::string& bytes : refused) {
    WriteBytes(dir.path() / "in.xml", bytes);
    com::ComPtr<IXMLDOMDocument> doc = NewDocument();
    ASSERT_TRUE(LoadXml(doc.Get(), u"<old/>"));
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc->load(PathArg(dir.path() / "in.xml"), &ok), S_FALSE) << bytes;
    EXPECT_EQ(ok, VARIANT_FALSE);
    com::ComPtr<IXMLDOMElement> root;
    EXPECT_EQ(doc->get_documentElement(root.ReleaseAndGetAddressOf()), S_FALSE) << bytes;
  }
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  EXPECT_FALSE(Load(doc.Get(), dir.path() / "missing.xml"));
  EXPECT_FALSE(Load(doc.Get(), dir.path()));  // a folder
  ASSERT_EQ(mkfifo((dir.path() / "fifo.xml").c_str(), 0600), 0);
  EXPECT_FALSE(Load(doc.Get(), dir.path() / "fifo.xml"));  // refused, not waited on
  EXPECT_FALSE(Load(doc.Get(), "http://127.0.0.1:9/a.xml"));

  // The size limit: 8 MiB of document.
  std::string big = "<a>" + std::string(8 * 1024 * 1024, 'x') + "</a>";
  WriteBytes(dir.path() / "big.xml", big);
  EXPECT_FALSE(Load(doc.Get(), dir.path() / "big.xml"));
  big.resize(8 * 1024 * 1024 - 4);
  WriteBytes(dir.path() / "big.xml", big + "</a>");
  EXPECT_TRUE(Load(doc.Get(), dir.path() / "big.xml"));

  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(doc->load(number, &ok), E_INVALIDARG);
}

// A document held in memory is passed as an array of bytes; its declaration
// names its encoding as a file's does, and the same safe rules apply.
TEST(XmlDocument, LoadsFromAnArrayOfBytes) {
  const auto load_bytes = [](IXMLDOMDocument* doc, const std::string& bytes) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(array, &data);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_ARRAY | VT_UI1;
    source.parray = array;
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = doc->load(source, &ok);
    VariantClear(&source);
    return hr == S_OK && ok == VARIANT_TRUE;
  };
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  ASSERT_TRUE(load_bytes(doc.Get(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a><b>\x93\xfa</b></a>"));
  EXPECT_EQ(Text(Select(doc.Get(), u"a/b").Get()), u"日");
  EXPECT_FALSE(load_bytes(doc.Get(), ""));
  EXPECT_FALSE(load_bytes(doc.Get(), "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"));
  ASSERT_EQ(doc->setLoadLimits(8, 0, 0), S_OK);
  EXPECT_FALSE(load_bytes(doc.Get(), "<a>xxxx</a>"));
}

// Elements nested this deep, the innermost with this many attributes.
std::string Nested(int depth, int attributes) {
  std::string inner = "<e";
  for (int i = 0; i < attributes; ++i) inner += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  inner += "/>";
  for (int i = 1; i < depth; ++i) inner = "<d>" + inner + "</d>";
  return inner;
}

// What a document may hold is checked before parsing: 256 levels and 256
// attributes on one element for any document, less where a document object
// is given lower limits; markup inside comments, CDATA sections, processing
// instructions and attribute values is not counted.
TEST(XmlDocument, LoadsOnlyWithinItsLimits) {
  struct Case {
    std::string bytes;
    std::array<LONG, 3> limits;  // bytes, depth, attributes; 0: every document's
    bool loads;
  };
  const std::string quoted =
      "<r a=\"x=y/>\" b='>=>'><!-- <c d='' e=''> --><![CDATA[ <f g='' h=''> ]]>"
      "<?pi <i j='' k=''>?><e/></r>";
  const Case cases[] = {
      {Nested(256, 256), {0, 0, 0}, true},
      {Nested(257, 1), {0, 0, 0}, false},
      {Nested(1, 257), {0, 0, 0}, false},
      {Nested(1, 257), {0, 0, 1000}, false},  // no limit goes above every document's
      {Nested(16, 16), {0, 16, 16}, true},
      {Nested(17, 1), {0, 16, 16}, false},
      {Nested(1, 17), {0, 16, 16}, false},
      {Nested(3, 0), {17, 0, 0}, false},  // "<d><d><e/></d></d>" is 18 bytes
      {Nested(3, 0), {18, 0, 0}, true},
      {quoted, {0, 2, 2}, true},
      {quoted, {0, 1, 2}, false},
      {quoted, {0, 2, 1}, false},
      // A hundred thousand attributes on one element: refused before the
      // parser's check for repeated names, which would take minutes.
      {Nested(1, 100000), {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes.substr(0, 60) << " limits " << c.limits[0] << " " << c.limits[1] << " "
                                    << c.limits[2]);
    com::ComPtr<IXMLDOMDocument> doc = NewDocument();
    ASSERT_EQ(doc->setLoadLimits(c.limits[0], c.limits[1], c.limits[2]), S_OK);
    std::u16string text(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(LoadXml(doc.Get(), text), c.loads);
    // A UTF-16 file is counted in its 16-bit units (and in bytes for its size).
    if (c.limits[0] != 0) continue;
    zn_testing::TempDir dir;
    std::string utf16 = "\xFF\xFE";
    for (char ch : c.bytes) utf16 += {ch, '\0'};
    WriteBytes(dir.path() / "in.xml", utf16);
    EXPECT_EQ(Load(doc.Get(), dir.path() / "in.xml"), c.loads);
  }
  com::ComPtr<IXMLDOMDocument> doc = NewDocument();
  EXPECT_EQ(doc->setLoadLimits(-1, 0, 0), E_INVALIDARG);
  EXPECT_EQ(doc->setLoadLimits(0, -1, 0), E_INVALIDARG);
  EXPECT_EQ(doc->setLoadLimits(0, 0, -1), E_INVALIDARG);
}

}  // namespace
