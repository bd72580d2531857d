/*
 * Decodes UTF-16 toolbar documents and checks what a run left on disk. BrokenUtf16Promises reads
 * the file, decodes it through Utf16DocumentText and Utf8FromUtf16Document, then has MSXML load
 * the same path separately. The button checks are plain text searches in the decoded text, so they
 * depend on layout within a button but not around it.
 */
#include "Utf16Documents.h"

#include <windows.h>
#include <msxml2.h>
#include <objbase.h>
#include <oleauto.h>

#include "Files.h"

namespace e2e {

namespace {

// MinGW ships no import library with these: the DOM document class and its
// interface, as every MSXML version registers them.
const CLSID kDomDocumentClass = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
const IID kDomDocumentInterface = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// No byte of the ANSI code page yields more than one UTF-16 unit, so the byte count is a large
// enough buffer; the result is then cut to the units written.
std::wstring Wide(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                    wide.data(), static_cast<int>(wide.size())));
    return wide;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

std::optional<std::string> Utf8FromUtf16Document(const std::optional<std::string>& bytes)
{
    // Empty input passes the even-size test but fails the comparison with FF FE, so it gives
    // nothing too.
    if (!bytes || bytes->size() % 2 || bytes->compare(0, 2, "\xFF\xFE") != 0)
        return std::nullopt;
    std::wstring wide;
    // The low byte comes first: 41 00 gives 0x0041. The casts to unsigned char keep bytes from 80
    // up from being sign-extended into the other half.
    for (size_t i = 2; i < bytes->size(); i += 2)
        wide += static_cast<wchar_t>(static_cast<unsigned char>((*bytes)[i]) |
                                     static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    // Three bytes a unit always suffice: a single unit needs at most three, and a surrogate pair
    // needs four for its two units.
    std::string utf8(wide.size() * 3, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, nullptr);
    // Zero is also the result for a mark with no text after it, which is valid and gives an empty
    // string.
    if (n == 0 && !wide.empty())
        return std::nullopt;  // a lone surrogate: not UTF-16
    utf8.resize(n);
    return utf8;
}

std::optional<std::string> Utf16DocumentText(const std::optional<std::string>& bytes)
{
    const std::optional<std::string> utf8 = Utf8FromUtf16Document(bytes);
    if (!utf8)
        return std::nullopt;
    std::string text;
    for (size_t i = 0; i < utf8->size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays and will show up in
        // comparisons.
        if ((*utf8)[i] == '\r' && i + 1 < utf8->size() && (*utf8)[i + 1] == '\n')
            continue;
        text += (*utf8)[i];
    }
    return text;
}

bool IsWellFormedXml(const std::string& path)
{
    // S_FALSE, for a thread already initialised, counts as success and must be balanced too; a
    // failure such as a different threading model must not be, hence the test before
    // CoUninitialize.
    const HRESULT com = CoInitialize(nullptr);
    IXMLDOMDocument* document = nullptr;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (SUCCEEDED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_INPROC_SERVER,
                                   kDomDocumentInterface, reinterpret_cast<void**>(&document)))) {
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = SysAllocString(Wide(path).c_str());
        // With async off, load returns only after parsing. It reports a document it could not
        // parse as S_FALSE, which SUCCEEDED would accept, so the result is compared with S_OK.
        if (SUCCEEDED(document->put_async(VARIANT_FALSE)) &&
            document->load(source, &loaded) != S_OK)
            loaded = VARIANT_FALSE;
        VariantClear(&source);
        // The document has to be released before CoUninitialize, which may unload the library
        // behind it.
        document->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return loaded == VARIANT_TRUE;
}

std::string BrokenUtf16Promises(const std::string& path, const std::vector<std::string>& buttons)
{
    const std::optional<std::string> text = Utf16DocumentText(ReadBytes(path));
    if (!text)
        return "not UTF-16 LE with its byte-order mark\n";
    std::string broken;
    if (!IsWellFormedXml(path))
        broken += "not well-formed XML\n";
    // The total catches buttons nobody expected, which the search for each expected one below
    // would not notice. "<Buttons>" does not match, because of its "s".
    if (Occurrences(*text, "<Button>") != buttons.size())
        broken += "holds " + std::to_string(Occurrences(*text, "<Button>")) + " buttons, not " +
                  std::to_string(buttons.size()) + "\n";
    for (const std::string& button : buttons) {
        const size_t found = Occurrences(*text, button);
        if (found != 1)
            broken += "holds this button " + std::to_string(found) + " times, not once:\n" + button;
    }
    return broken.empty() ? "" : broken + "in:\n" + *text;
}

}  // namespace e2e
