#include "XmlDocumentText.h"

#include <windows.h>
#include <msxml.h>
#include <objbase.h>
#include <oleauto.h>

#include "CodePage.h"

namespace {

// MinGW ships no import library with these: the DOM document class and its
// interface, as every MSXML version registers them.
const CLSID kDomDocumentClass = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
const IID kDomDocumentInterface = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

std::optional<toolbar::Text> LoadAndSerialise(IXMLDOMDocument* document, const std::string& path)
{
    if (FAILED(document->put_async(VARIANT_FALSE)))
        return std::nullopt;

    const toolbar::Text widePath = ToWide(path);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(widePath.c_str()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Whether the text is usable is for the caller's tag test to decide, so
    // the loaded flag is not looked at; only a failed call ends the reading.
    const HRESULT hr = document->load(source, &loaded);
    VariantClear(&source);
    if (FAILED(hr))
        return std::nullopt;

    BSTR xml = nullptr;
    if (FAILED(document->get_xml(&xml)))
        return std::nullopt;
    toolbar::Text text;
    if (xml)
        text.assign(reinterpret_cast<const char16_t*>(xml), SysStringLen(xml));
    SysFreeString(xml);
    return text;
}

}  // namespace

std::optional<toolbar::Text> ReadXmlDocumentText(const std::string& path)
{
    CoInitialize(nullptr);
    std::optional<toolbar::Text> text;
    IXMLDOMDocument* document = nullptr;
    if (SUCCEEDED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, kDomDocumentInterface,
                                   reinterpret_cast<void**>(&document)))) {
        text = LoadAndSerialise(document, path);
        document->Release();
    }
    CoUninitialize();
    return text;
}
