// Fuzz target of the toolbar text operations (ToolbarText.h), for clang's
// libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer.  Each input
// is a working text, one byte a code unit.  Properties:
//
//  - A document without the Kindharbour button: inserting our element and
//    then cutting our buttons gives back the original exactly; or, where the
//    scan stops before the element (a start tag before an end tag, a tag
//    with attributes), the cut takes nothing at all.  Replacing the inserted
//    element and cutting again gives the original too.
//  - Any text: every block that a scan takes holds exactly one button start
//    tag outside comments and CDATA sections, its own, so that no other
//    button is ever cut or replaced with ours; and the block runs from
//    "<Button>" to "</Button>", widened only over tabs before and line feeds
//    after.  The one-pass cut is the cut of the scans one after the other.
//  - The UTF-16 storage form is FF FE and two bytes a unit up to the first
//    NUL.  A working text's line ends, written as CR LF, come back as they
//    were.
//
// A broken property aborts, and libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ToolbarText.h"

namespace {

using toolbar::Text;

void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

Text Widen(const std::string& narrow) { return Text(narrow.begin(), narrow.end()); }

// The text with every comment and CDATA section blanked out (each unit
// becomes a blank, so that positions stay): what stands there is no tag.
// An opening without its end blanks everything after it.
Text Markup(std::u16string_view text)
{
    Text out(text);
    for (size_t pos = 0; pos < out.size(); ++pos) {
        std::u16string_view end;
        size_t skip = 0;
        if (out.compare(pos, 4, u"<!--") == 0) {
            end = u"-->";
            skip = 4;
        } else if (out.compare(pos, 9, u"<![CDATA[") == 0) {
            end = u"]]>";
            skip = 9;
        } else {
            continue;
        }
        size_t stop = out.find(end, pos + skip);
        stop = stop == Text::npos ? out.size() : stop + end.size();
        for (size_t i = pos; i < stop; ++i)
            out[i] = u' ';
        pos = stop - 1;
    }
    return out;
}

// "<Button" not followed by 's', outside comments and CDATA sections: a
// button start tag of any form.
size_t ButtonStartTags(std::u16string_view original)
{
    const Text text = Markup(original);
    constexpr std::u16string_view kTag = u"<Button";
    size_t count = 0;
    for (size_t pos = text.find(kTag); pos != text.npos; pos = text.find(kTag, pos + 1))
        if (pos + kTag.size() >= text.size() || text[pos + kTag.size()] != u's')
            ++count;
    return count;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The scans of a cut, one after the other, as CutOwnButtons runs them.
void CheckBlocks(const Text& original)
{
    Text text = original;
    size_t pos = 0;
    for (int round = 0;; ++round) {
        Require(round <= static_cast<int>(original.size()), "the cut ends");
        const toolbar::ButtonScan scan = toolbar::FindOwnButton(text, pos);
        if (!scan.found)
            break;
        Require(pos <= scan.begin && scan.begin < scan.end && scan.end <= text.size(),
                "the block lies in the text after the start");
        std::u16string_view block = std::u16string_view(text).substr(scan.begin, scan.end - scan.begin);
        Require(ButtonStartTags(block) == 1, "a block holds exactly one button");
        while (!block.empty() && block.front() == u'\t')
            block.remove_prefix(1);
        while (!block.empty() && block.back() == u'\n')
            block.remove_suffix(1);
        Require(StartsWith(block, u"<Button>") && EndsWith(block, u"</Button>"),
                "a block runs from <Button> to </Button>");
        Require(toolbar::IsOwnButton(block), "a block found is ours");
        text.erase(scan.begin, scan.end - scan.begin);
        pos = scan.begin;
    }
    Require(text == toolbar::CutOwnButtons(original).text, "the cut is the scans' cut");
}

void CheckRoundTrip(const Text& document)
{
    if (document.find(u"Kindharbour") != Text::npos)
        return;
    const Text element = Widen(toolbar::BuildButtonElement("C:\\Tessaly\\SW\\"));
    const std::optional<Text> inserted = toolbar::InsertButtonElement(document, element);
    if (!inserted) {
        Require(Markup(document).find(u"</Buttons>") == Text::npos,
                "insertion fails only without </Buttons> outside comments and CDATA sections");
        return;
    }
    Require(inserted->size() == document.size() + element.size(), "insertion adds the element only");

    const toolbar::CutResult cut = toolbar::CutOwnButtons(*inserted);
    if (cut.cut)
        Require(cut.text == document, "install then remove gives back the original");
    else
        Require(cut.text == *inserted, "a cut that finds nothing changes nothing");

    const toolbar::ButtonScan own = toolbar::FindOwnButton(*inserted, 0);
    Require(own.found == cut.cut, "the cut finds what the scan finds");
    if (own.found) {
        Require(inserted->compare(own.begin, own.end - own.begin, element) == 0,
                "the block found is the element inserted");
        const Text other = Widen(toolbar::BuildButtonElement("D:\\Other\\"));
        const Text replaced = toolbar::ReplaceBlock(*inserted, own, other);
        Require(toolbar::CutOwnButtons(replaced).text == document, "replace then remove gives back the original");
    }
}

void CheckStorageForm(const Text& text)
{
    const std::string bytes = toolbar::Utf16DocumentBytes(text);
    const size_t units = std::min(text.size(), text.find(u'\0'));
    Require(bytes.size() == 2 + 2 * units, "FF FE and two bytes a unit up to the first NUL");
    Require(bytes.compare(0, 2, "\xFF\xFE") == 0, "the byte order mark");
    Require(toolbar::LineEndsFromCrLf(toolbar::LineEndsToCrLf(text)) == text,
            "line ends written as CR LF come back as the working text's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text text(data, data + size);
    CheckRoundTrip(text);
    CheckBlocks(text);
    CheckStorageForm(text);
    return 0;
}
