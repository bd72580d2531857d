#include "XmlDocumentText.h"

#include <windows.h>
#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>

#include <new>

#include "CodePage.h"
#include "core/RewriteCheck.h"

namespace {

// MinGW ships no import library with these: the DOM document class and its
// interfaces, as every MSXML version registers them.
const CLSID kDomDocumentClass = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
const IID kDomDocumentInterface = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kDomDocument2Interface = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// COM for the length of one call.  Balanced only when it was initialised:
// a thread already in another apartment mode keeps its own.
class ComScope {
public:
    ComScope() : m_hr(CoInitialize(nullptr)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_hr;
};

// One reference to a COM object, released when it goes.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (m_p)
            m_p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For the functions that hand out a new reference.
    T** Receive() { return &m_p; }
    void** ReceiveVoid() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text, size_t length)
        : m_b(SysAllocStringLen(text, static_cast<UINT>(length)))
    {
        if (!m_b && length)
            throw std::bad_alloc();
    }
    ~Bstr() { SysFreeString(m_b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return m_b; }
    BSTR* Receive() { return &m_b; }
    toolbar::Text Text() const
    {
        return m_b ? toolbar::Text(reinterpret_cast<const char16_t*>(m_b), SysStringLen(m_b))
                   : toolbar::Text();
    }

private:
    BSTR m_b = nullptr;
};

Bstr MakeBstr(const toolbar::Text& text)
{
    return Bstr(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

class Variant {
public:
    Variant() { VariantInit(&m_v); }
    ~Variant() { VariantClear(&m_v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT& get() { return m_v; }

private:
    VARIANT m_v;
};

// A DOM document with the settings every parse here uses, or nothing when
// the parser cannot be created or refuses one of them.
bool CreateDocument(ComRef<IXMLDOMDocument2>& document)
{
    ComRef<IXMLDOMDocument> plain;
    if (FAILED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, kDomDocumentInterface,
                                plain.ReceiveVoid())))
        return false;
    if (FAILED(plain->QueryInterface(kDomDocument2Interface, document.ReceiveVoid())))
        return false;

    Variant prohibit;
    prohibit.get().vt = VT_BOOL;
    prohibit.get().boolVal = VARIANT_TRUE;
    const Bstr name(L"ProhibitDTD", 11);
    return SUCCEEDED(document->setProperty(name.get(), prohibit.get())) &&
           SUCCEEDED(document->put_resolveExternals(VARIANT_FALSE)) &&
           SUCCEEDED(document->put_validateOnParse(VARIANT_FALSE)) &&
           SUCCEEDED(document->put_preserveWhiteSpace(VARIANT_TRUE)) &&
           SUCCEEDED(document->put_async(VARIANT_FALSE));
}

// A parser that ignores ProhibitDTD would still have loaded the document:
// one with a DTD is refused here all the same.
bool HasDocumentType(IXMLDOMDocument2* document)
{
    ComRef<IXMLDOMDocumentType> type;
    return SUCCEEDED(document->get_doctype(type.Receive())) && type;
}

std::optional<toolbar::Text> Serialise(IXMLDOMNode* node)
{
    Bstr xml;
    if (FAILED(node->get_xml(xml.Receive())))
        return std::nullopt;
    return xml.Text();
}

std::optional<toolbar::Text> LoadAndSerialise(IXMLDOMDocument2* document, const std::string& path)
{
    const std::wstring widePath = PathToWide(path);
    Variant source;
    source.get().vt = VT_BSTR;
    source.get().bstrVal = SysAllocStringLen(widePath.data(), static_cast<UINT>(widePath.size()));
    if (!source.get().bstrVal)
        return std::nullopt;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Whether the text is usable is for the caller's tag test to decide, so
    // the loaded flag is not looked at; only a failed call ends the reading.
    if (FAILED(document->load(source.get(), &loaded)) || HasDocumentType(document))
        return std::nullopt;
    return Serialise(document);
}

// The same from bytes, loaded as a stream: the parser takes the encoding
// from them as it does from a file.
std::optional<toolbar::Text> LoadBytesAndSerialise(IXMLDOMDocument2* document,
                                                   const std::string& bytes)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
    if (!memory)
        throw std::bad_alloc();
    void* p = GlobalLock(memory);
    if (!p) {
        GlobalFree(memory);
        return std::nullopt;
    }
    CopyMemory(p, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    ComRef<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.Receive()))) {
        GlobalFree(memory);
        return std::nullopt;
    }
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    stream->SetSize(size);
    Variant source;
    source.get().vt = VT_UNKNOWN;
    source.get().punkVal = stream.get();
    stream->AddRef();  // the VARIANT's own reference, released with it
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->load(source.get(), &loaded)) || HasDocumentType(document))
        return std::nullopt;
    return Serialise(document);
}

// The Button elements of a well-formed text, each serialised, in document
// order; nothing when the text does not parse.
std::optional<toolbar::ButtonList> ParseButtons(IXMLDOMDocument2* document, const toolbar::Text& text)
{
    const Bstr xml = MakeBstr(text);
    VARIANT_BOOL parsed = VARIANT_FALSE;
    if (document->loadXML(xml.get(), &parsed) != S_OK || parsed != VARIANT_TRUE ||
        HasDocumentType(document))
        return std::nullopt;

    const Bstr tag(L"Button", 6);
    ComRef<IXMLDOMNodeList> nodes;
    if (FAILED(document->getElementsByTagName(tag.get(), nodes.Receive())) || !nodes)
        return std::nullopt;
    // One after another: a list walked by index may be searched from its
    // start for every item.
    toolbar::ButtonList buttons;
    for (;;) {
        ComRef<IXMLDOMNode> node;
        const HRESULT hr = nodes->nextNode(node.Receive());
        if (FAILED(hr))
            return std::nullopt;
        if (hr == S_FALSE || !node)
            break;
        std::optional<toolbar::Text> button = Serialise(node.get());
        if (!button)
            return std::nullopt;
        buttons.push_back(std::move(*button));
    }
    return buttons;
}

}  // namespace

std::optional<toolbar::Text> ReadXmlDocumentText(const std::string& path)
{
    try {
        const ComScope com;
        ComRef<IXMLDOMDocument2> document;
        if (!CreateDocument(document))
            return std::nullopt;
        return LoadAndSerialise(document.get(), path);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<toolbar::Text> ReadXmlDocumentBytes(const std::string& bytes)
{
    try {
        const ComScope com;
        ComRef<IXMLDOMDocument2> document;
        if (!CreateDocument(document))
            return std::nullopt;
        return LoadBytesAndSerialise(document.get(), bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<std::size_t> CountOwnButtons(const toolbar::Text& text)
{
    try {
        const ComScope com;
        ComRef<IXMLDOMDocument2> document;
        if (toolbar::HoldsDocumentType(text) || !CreateDocument(document))
            return std::nullopt;
        const std::optional<toolbar::ButtonList> buttons = ParseButtons(document.get(), text);
        if (!buttons)
            return std::nullopt;
        return toolbar::CountOwnButtons(*buttons);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool IsSafeRewrite(const toolbar::Text& before, const toolbar::Text& after, toolbar::Rewrite purpose)
{
    try {
        const ComScope com;
        ComRef<IXMLDOMDocument2> document;
        if (!CreateDocument(document))
            return true;
        return toolbar::IsSafeRewrite(before, after, purpose, [&](const toolbar::Text& text) {
            return ParseButtons(document.get(), text);
        });
    } catch (const std::bad_alloc&) {
        // Out of memory while comparing: nothing proven, nothing written.
        return false;
    }
}
