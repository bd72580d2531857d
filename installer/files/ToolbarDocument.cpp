#include "ToolbarDocument.h"

#include <algorithm>
#include <optional>

#include "CodePage.h"
#include "FileErrorOutcome.h"
#include "FileRewrite.h"
#include "TextMode.h"
#include "XmlDocumentText.h"
#include "core/Messages.h"
#include "core/RewriteCheck.h"
#include "core/RewriteRecovery.h"

void CToolbarDocument::Reset(bool clearAttributes)
{
    m_bClearAttributes = clearAttributes;
    m_bUnicode = false;
}

CToolbarDocument::ReadResult CToolbarDocument::Read(const std::string& path, ReadMode mode,
                                                   toolbar::Text& text)
{
    if (m_bClearAttributes && !CFile::MakeWritable(path))
        return ReadResult::attributesLocked;

    // The whole document is read, however long: a document cut on reading
    // would be written back shortened.
    std::string narrow;
    std::string bytes;  // as read, for the parser of a look that changes nothing
    {
        // A look that changes nothing (/status) shares the file: a host
        // saving it at that moment must not be refused.  The dialog and the
        // actions read it alone, as they always did.
        CStdioFile file(path, CFile::modeRead | (m_bClearAttributes ? CFile::shareExclusive
                                                                    : CFile::shareDenyNone));
        bytes = file.ReadAll();
        m_stamp = file.GetStamp();
        file.Close();
        m_bytes = bytes;
    }
    narrow = mode == ReadMode::action ? TextFromDisk(bytes) : bytes;
    const size_t nul = narrow.find('\0');
    const bool holdsNul = nul != std::string::npos;
    narrow.resize(std::min(narrow.size(), nul));

    // Narrow text that shows the buttons' start tag is the narrow form;
    // anything else is taken for UTF-16 and left to the XML parser.
    text = ToWide(narrow);
    m_bUnicode = !toolbar::HasButtonsStartTag(text);
    if (!m_bUnicode) {
        // A narrow document is written back from its working text: one that
        // would not come back whole (a NUL byte would cut it, bytes that are
        // no character of the code page would change) is never rewritten.
        if (holdsNul || !RoundTrips(narrow))
            return ReadResult::notParsable;
    } else {
        std::optional<toolbar::Text> xml =
            m_bClearAttributes ? ReadXmlDocumentText(path) : ReadXmlDocumentBytes(bytes);
        if (!xml)
            return ReadResult::notParsable;
        // The parser's CR LF line ends become the working text's LF, as a
        // narrow document's do in text mode (written back as CR LF).
        text = toolbar::LineEndsFromCrLf(*xml);
    }

    // A DTD may give the document a meaning the installer cannot see: it is
    // never rewritten, nor offered for an action.  Either form: the narrow
    // text, or the parser's serialisation of a UTF-16 one.
    if (toolbar::HoldsDocumentType(text))
        return ReadResult::notParsable;

    // The detection only asks whether there is a toolbar at all; the actions
    // need the start tag they work from.
    const bool readable = mode == ReadMode::action ? toolbar::HasButtonsStartTag(text)
                                                   : toolbar::MentionsButtons(text);
    return readable ? ReadResult::readable : ReadResult::notParsable;
}

bool CToolbarDocument::ReadForAction(const std::string& path, toolbar::Text& text,
                                     ActionOutcome& outcome)
{
    switch (Read(path, ReadMode::action, text)) {
    case ReadResult::attributesLocked:
        outcome = Failed(msg::AttributesLocked(path), std::move(outcome.changedFiles));
        return false;
    case ReadResult::notParsable:
        outcome = Failed(msg::UnableToParse(path), std::move(outcome.changedFiles));
        return false;
    case ReadResult::readable:
        break;
    }
    return true;
}

// An existing document, whatever made it look absent, is never truncated.
// The text is written in text mode (CR LF on disk).
void CToolbarDocument::Create(const std::string& path)
{
    WriteNewFile(path, TextToDisk(toolbar::kNewDocumentText));
}

namespace {

toolbar::Text WideText(const std::wstring& wide)
{
    return toolbar::Text(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}

// The path with its last part as the folder lists it: a short (8.3) name,
// or another letter case, is the same file, but a file written in its
// place would keep the spelling it was written under, and the name the
// host and the other users know it by would be gone.
std::string ListedName(const std::string& path)
{
    std::wstring wide = PathToWide(path);
    const size_t slash = wide.find_last_of(L"\\/");
    if (slash == std::wstring::npos || wide.find_first_of(L"*?", slash) != std::wstring::npos)
        return path;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return path;
    FindClose(search);
    const std::string listed = PathFromWide(wide.substr(0, slash + 1) + found.cFileName);
    return PathToWide(listed) == wide.substr(0, slash + 1) + found.cFileName ? listed : path;
}

}  // namespace

bool CToolbarDocument::PlaceButton(const std::string& path, const std::string& swDir,
                                   toolbar::Text& text, ActionOutcome& outcome) const
{
    // The element's paths come from the ANSI profile functions: in a
    // UTF-16 document they are spelt through the ANSI code page, in a
    // narrow one they keep their bytes.  Where the document's code page
    // (the thread's) is not the ANSI one, those bytes may not come back
    // from it whole, and the button would name a file that is not there.
    const std::string narrowElement = toolbar::BuildButtonElement(swDir);
    if (!m_bUnicode && !RoundTrips(narrowElement)) {
        outcome = Failed(msg::PathNotInDocumentCodePage(path, swDir), std::move(outcome.changedFiles));
        return false;
    }
    const toolbar::Text element =
        m_bUnicode ? WideText(PathToWide(narrowElement)) : ToWide(narrowElement);
    const toolbar::ButtonScan own = toolbar::FindOwnButton(text, 0);
    if (own.found) {
        text = toolbar::ReplaceBlock(text, own, element);
        return true;
    }
    std::optional<toolbar::Text> inserted = toolbar::InsertButtonElement(text, element);
    if (!inserted) {
        outcome = Failed(msg::NoButtonsEndTag(path), std::move(outcome.changedFiles));
        return false;
    }
    text = std::move(*inserted);
    return true;
}

bool CToolbarDocument::Write(const std::string& path, const toolbar::Text& original,
                             const toolbar::Text& text, toolbar::Rewrite purpose,
                             ActionOutcome& outcome)
{
    if (!IsSafeRewrite(original, text, purpose)) {
        outcome = Failed(msg::UnableToParse(path), std::move(outcome.changedFiles));
        return false;
    }
    // Files the rewrite left (a copy it kept, one it could not delete) are
    // named among the changed files, and in the action's message, whatever
    // its end (NameLeftBehind).
    std::vector<std::string> leftOver;
    const auto fail = [&](std::string text) {
        for (const std::string& file : leftOver)
            outcome.changedFiles.push_back(file);
        m_leftBehind.insert(m_leftBehind.end(), leftOver.begin(), leftOver.end());
        outcome = Failed(rewrite::NameLeftOver(std::move(text), leftOver),
                         std::move(outcome.changedFiles));
        return false;
    };
    try {
        RewriteFile(ListedName(path),
                    m_bUnicode ? toolbar::Utf16DocumentBytes(toolbar::LineEndsToCrLf(text))
                                      : TextToDisk(ToNarrow(text)),
                    m_stamp, m_bytes, leftOver);
    } catch (const CFileChangedException&) {
        // The host saved the document after it was read: its save wins.
        return fail(msg::DocumentChanged(path));
    } catch (const CRewriteFailure& e) {
        return fail(e.m_strMessage);
    } catch (const CFileException& e) {
        return fail(FileErrorOutcome(e).text);
    }
    for (const std::string& file : leftOver)
        outcome.changedFiles.push_back(file);
    m_leftBehind.insert(m_leftBehind.end(), leftOver.begin(), leftOver.end());
    return true;
}

ActionOutcome CToolbarDocument::NameLeftBehind(ActionOutcome outcome)
{
    outcome.text = rewrite::NameLeftOver(std::move(outcome.text), m_leftBehind);
    for (const std::string& file : m_leftBehind)
        if (std::find(outcome.changedFiles.begin(), outcome.changedFiles.end(), file) ==
            outcome.changedFiles.end())
            outcome.changedFiles.push_back(file);
    m_leftBehind.clear();
    return outcome;
}
