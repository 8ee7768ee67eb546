// The document object ("Microsoft.XMLDOM"): loads synchronously from a file
// or a string, saves atomically in the encoding the document declared, and
// creates elements.
#pragma once

#include "document_limits.h"
#include "node.h"

namespace zn_xml {

class Document : public com::Object<NodeImpl<IXMLDOMDocument>> {
 public:
  Document();

  HRESULT get_async(VARIANT_BOOL* is_async) override;
  HRESULT put_async(VARIANT_BOOL is_async) override;
  HRESULT load(VARIANT source, VARIANT_BOOL* is_successful) override;
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* is_successful) override;
  HRESULT save(VARIANT destination) override;
  HRESULT get_documentElement(IXMLDOMElement** element) override;
  HRESULT createElement(BSTR tag_name, IXMLDOMElement** element) override;
  HRESULT setLoadLimits(LONG max_bytes, LONG max_depth, LONG max_attributes) override;

 private:
  // Replaces the tree by the parsed document, or by an empty one when `doc`
  // is null, as a failed load leaves the document empty.
  HRESULT Replace(xmlDocPtr doc, VARIANT_BOOL* is_successful);

  VARIANT_BOOL async_ = VARIANT_TRUE;
  DocumentLimits limits_ = kDocumentLimits;
};

}  // namespace zn_xml
