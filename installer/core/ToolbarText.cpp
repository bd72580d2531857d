#include "ToolbarText.h"

#include <string_view>

namespace toolbar {

namespace {

constexpr std::u16string_view kButtonStart = u"<Button>";
constexpr std::u16string_view kButtonEnd = u"</Button>";
constexpr std::u16string_view kButtonsStart = u"<Buttons>";
constexpr std::u16string_view kButtonsEnd = u"</Buttons>";
constexpr std::u16string_view kToolTipStart = u"<ToolTip>";
constexpr std::u16string_view kOwnWord = u"Kindharbour";

bool Contains(const Text& text, std::u16string_view part) {
    return text.find(part) != Text::npos;
}

// The tabs that indent a tag belong to its line, so that whole lines come
// and go.  Only tabs: the installer indents with nothing else, and spaces
// before a tag are left where they are.
size_t BackOverTabs(const Text& text, size_t pos) {
    while (pos > 0 && text[pos - 1] == u'\t') --pos;
    return pos;
}

// The line feeds after a block go with it, so no empty line is left behind.
// A carriage return is not a line end of the working text and stays.
size_t ForwardOverLineFeeds(const Text& text, size_t pos) {
    while (pos < text.size() && text[pos] == u'\n') ++pos;
    return pos;
}


// "<Button" opens a button whatever follows it, except the 's' of
// "<Buttons"; a bare "<Button" at the very end counts too.
size_t FindButtonStartTag(std::u16string_view text, size_t from) {
    constexpr std::u16string_view kTagStart = u"<Button";
    for (size_t pos = text.find(kTagStart, from); pos != std::u16string_view::npos;
         pos = text.find(kTagStart, pos + 1)) {
        const size_t next = pos + kTagStart.size();
        if (next >= text.size() || text[next] != u's') return pos;
    }
    return std::u16string_view::npos;
}

}  // namespace

// Only the tool tip identifies the button: the word may also appear in the
// paths of someone else's button, before its tool tip.
bool IsOwnButton(std::u16string_view block) {
    const size_t toolTip = block.find(kToolTipStart);
    return toolTip != std::u16string_view::npos &&
           block.find(kOwnWord, toolTip) != std::u16string_view::npos;
}

const char kNewDocumentText[] =
    "<CadrelleToolbar>\n"
    "\t<BitmapSizeX>32</BitmapSizeX>\n"
    "\t<BitmapSizeY>32</BitmapSizeY>\n"
    "\t<Buttons>\n"
    "\t</Buttons>\n</CadrelleToolbar>";

ButtonScan FindOwnButton(const Text& text, size_t start) {
    ButtonScan scan;
    size_t pos = start;
    for (;;) {
        // The two tags are looked up independently: an end tag before the
        // next start tag (left by a start tag with attributes) ends the scan.
        const size_t open = text.find(kButtonStart, pos);
        const size_t close = text.find(kButtonEnd, pos);
        if (open == Text::npos || close == Text::npos || close < open) return scan;
        // Another button starting before this end tag means that this
        // "<Button>" is not closed where the scan would take it to be (an
        // end tag written "</Button >", a start tag inside a comment): the
        // block would swallow the next button, which may be someone
        // else's.  The scan ends here, as at a start tag with attributes.
        const std::u16string_view inside = std::u16string_view(text).substr(0, close);
        if (FindButtonStartTag(inside, open + kButtonStart.size()) != inside.npos) return scan;

        const size_t begin = BackOverTabs(text, open);
        const size_t end = ForwardOverLineFeeds(text, close + kButtonEnd.size());
        if (IsOwnButton(std::u16string_view(text).substr(begin, end - begin))) {
            scan.found = true;
            scan.begin = begin;
            scan.end = end;
            return scan;
        }
        scan.passedOther = true;
        pos = end;
    }
}

std::string BuildButtonElement(const std::string& swDir) {
    return "\t\t<Button>\n"
           "\t\t\t<Picture><![CDATA[" + swDir +
           "Content\\Toolbar Artwork\\Kindharbour.bmp]]></Picture>\n"
           "\t\t\t<Transparent>N</Transparent>\n"
           "\t\t\t<ActionType>E</ActionType>\n"
           "\t\t\t<Action><![CDATA[" + swDir + "KindHarb.exe]]></Action>\n"
           "\t\t\t<Argument><![CDATA[]]></Argument>\n"
           "\t\t\t<ToolTip><![CDATA[Kindharbour]]></ToolTip>\n"
           "\t\t</Button>\n";
}

// The element starts with its own indentation, so it goes in at the start
// of the closing tag's line and becomes the last button.
std::optional<Text> InsertButtonElement(const Text& text, const Text& element) {
    const size_t closing = text.find(kButtonsEnd);
    if (closing == Text::npos) return std::nullopt;
    const size_t at = BackOverTabs(text, closing);
    Text result = text;
    result.insert(at, element);
    return result;
}

Text ReplaceBlock(const Text& text, const ButtonScan& block, const Text& element) {
    return text.substr(0, block.begin) + element + text.substr(block.end);
}

// After a cut the text closes up at the block's begin, so the next scan
// starts there and misses no block.
CutResult CutOwnButtons(const Text& text) {
    CutResult result;
    result.text = text;
    size_t pos = 0;
    for (;;) {
        const ButtonScan scan = FindOwnButton(result.text, pos);
        if (scan.passedOther) result.passedOther = true;
        if (!scan.found) return result;
        result.text = result.text.substr(0, scan.begin) + result.text.substr(scan.end);
        result.cut = true;
        pos = scan.begin;
    }
}

// A doubtful document is kept rather than deleted: any start tag counts.
bool HasAnyButtonTag(const Text& text) {
    return FindButtonStartTag(text, 0) != std::u16string_view::npos;
}

bool HasButtonsStartTag(const Text& text) {
    return Contains(text, kButtonsStart);
}

bool MentionsButtons(const Text& text) {
    return Contains(text, u"Buttons");
}

// The working text ends at its first NUL, as a wide string of the Windows
// side does; the stored form carries no terminating NUL.
std::string Utf16DocumentBytes(const Text& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        if (unit == u'\0') break;
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

Text LineEndsFromCrLf(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        out += text[i];
    }
    return out;
}

Text LineEndsToCrLf(const Text& text) {
    Text out;
    out.reserve(text.size() + text.size() / 16);
    for (const char16_t unit : text) {
        if (unit == u'\n')
            out += u'\r';
        out += unit;
    }
    return out;
}

}  // namespace toolbar
