/*
 * Walks a UTF-16 text once, decides whether it is a well-formed XML document, and returns the
 * source slice of each Button element in it. One Checker does the work: Run reads what precedes
 * the root, the root itself, then what follows it, and demands that this uses up the whole text.
 * All reading steps share the cursor m_pos, which they move past whatever they accept. A false
 * from a grammar step is final: it travels up to Run, which returns nullopt, so the cursor is not
 * rewound. Run is good for one call per Checker, since neither cursor nor button list is reset.
 */
#include "WellFormedXml.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using toolbar::Text;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Every code unit from 0x80 up counts as a name character, so surrogate halves pass one at a time.
bool IsNameStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' ||
           c >= 0x80;
}

bool IsNameChar(char16_t c)
{
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

class Checker {
public:
    explicit Checker(const Text& text) : m_text(text) {}

    // A well-formed text without Button elements gives an empty list, while nullopt means the text
    // was refused.
    std::optional<toolbar::ButtonList> Run()
    {
        if (!Misc() || !At(u"<") || !Element() || !Misc() || m_pos != m_text.size())
            return std::nullopt;
        // Ranges are stored when an element closes, so inner ones come first. For
        // <Button><Button/></Button> the list holds (8,17), (0,26); sorting by begin restores
        // start-tag order.
        std::sort(m_buttons.begin(), m_buttons.end());
        toolbar::ButtonList buttons;
        for (const auto& [begin, end] : m_buttons)
            buttons.push_back(m_text.substr(begin, end - begin));
        return buttons;
    }

private:
    // Needs m_pos <= size, as compare throws beyond that; a tail shorter than s simply compares
    // unequal.
    bool At(std::u16string_view s) const { return m_text.compare(m_pos, s.size(), s) == 0; }
    bool Skip(std::u16string_view s)
    {
        if (!At(s))
            return false;
        m_pos += s.size();
        return true;
    }
    void SkipSpaces()
    {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
            ++m_pos;
    }

    bool Name(Text* name = nullptr)
    {
        const size_t begin = m_pos;
        if (m_pos >= m_text.size() || !IsNameStart(m_text[m_pos]))
            return false;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
            ++m_pos;
        if (name)
            *name = m_text.substr(begin, m_pos - begin);
        return true;
    }

    // After "&": "name;", "#digits;" or "#xhex;".
    bool Reference()
    {
        // Must be tried before plain "#", which would take the "#" of "#x41;" and then find no
        // decimal digit at "x".
        if (Skip(u"#x")) {
            const size_t begin = m_pos;
            while (m_pos < m_text.size() && std::u16string_view(u"0123456789abcdefABCDEF").find(m_text[m_pos]) != std::u16string_view::npos)
                ++m_pos;
            return m_pos > begin && Skip(u";");
        }
        if (Skip(u"#")) {
            const size_t begin = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                ++m_pos;
            return m_pos > begin && Skip(u";");
        }
        Text name;
        if (!Name(&name) || !Skip(u";"))
            return false;
        // Without a DTD only the five predefined entities exist.
        return name == u"lt" || name == u"gt" || name == u"amp" || name == u"apos" || name == u"quot";
    }

    // Up to and past `end`; false when the text ends first.
    bool Through(std::u16string_view end)
    {
        const size_t at = m_text.find(end, m_pos);
        if (at == Text::npos)
            return false;
        m_pos = at + end.size();
        return true;
    }

    bool Comment()  // after "<!--"
    {
        // The first "--" has to be the one in "-->", so both "a -- b" and a comment ending in
        // "--->" fail.
        const size_t at = m_text.find(u"--", m_pos);
        if (at == Text::npos || m_text.compare(at, 3, u"-->") != 0)
            return false;
        m_pos = at + 3;
        return true;
    }

    bool ProcessingInstruction()  // after "<?"
    {
        return Name() && Through(u"?>");
    }

    // Comments, processing instructions and white space outside the root.
    bool Misc()
    {
        for (;;) {
            SkipSpaces();
            if (Skip(u"<!--")) {
                if (!Comment())
                    return false;
            } else if (Skip(u"<?")) {
                if (!ProcessingInstruction())
                    return false;
            } else {
                return true;
            }
        }
    }

    // Sets empty only when it returns true, with the cursor just past the tag's end.
    bool Attributes(bool& empty)
    {
        for (;;) {
            const size_t before = m_pos;
            SkipSpaces();
            if (Skip(u"/>")) {
                empty = true;
                return true;
            }
            if (Skip(u">")) {
                empty = false;
                return true;
            }
            // An unmoved cursor means no white space came before the name, so a="1"b="2" is
            // refused.
            if (m_pos == before || !Name())
                return false;
            SkipSpaces();
            if (!Skip(u"="))
                return false;
            SkipSpaces();
            if (m_pos >= m_text.size() || (m_text[m_pos] != u'"' && m_text[m_pos] != u'\''))
                return false;
            const char16_t quote = m_text[m_pos++];
            // The other kind of quote and ">" may stand in a value; running out of text is caught
            // by the Skip after the loop.
            while (m_pos < m_text.size() && m_text[m_pos] != quote) {
                const char16_t c = m_text[m_pos++];
                if (c == u'<' || (c == u'&' && !Reference()))
                    return false;
            }
            if (!Skip(std::u16string_view(&quote, 1)))
                return false;
        }
    }

    // From "<" of the root's start tag to past its end tag, with a stack
    // instead of recursion so that deep nesting cannot overflow.
    bool Element()
    {
        std::vector<std::pair<Text, size_t>> open;  // name, start
        // The stack starts empty, hence the test at the end; the loop stops once the root closes,
        // leaving the rest to Misc.
        do {
            if (Skip(u"</")) {
                Text name;
                if (open.empty() || !Name(&name) || name != open.back().first)
                    return false;
                SkipSpaces();
                if (!Skip(u">"))
                    return false;
                if (name == u"Button")
                    m_buttons.emplace_back(open.back().second, m_pos);
                open.pop_back();
            } else if (Skip(u"<!--")) {
                if (open.empty() || !Comment())
                    return false;
            } else if (Skip(u"<![CDATA[")) {
                if (open.empty() || !Through(u"]]>"))
                    return false;
            } else if (Skip(u"<?")) {
                // The longer openings are tested before the bare "<" below. Other "<!" forms, such
                // as a DOCTYPE, reach that branch and fail in Name.
                if (open.empty() || !ProcessingInstruction())
                    return false;
            } else if (At(u"<")) {
                const size_t start = m_pos++;
                Text name;
                bool empty = false;
                if (!Name(&name) || !Attributes(empty))
                    return false;
                if (empty) {
                    if (name == u"Button")
                        m_buttons.emplace_back(start, m_pos);
                } else {
                    open.emplace_back(std::move(name), start);
                }
            } else if (open.empty() || m_pos >= m_text.size()) {
                return false;
            } else if (Skip(u"&")) {
                if (!Reference())
                    return false;
            } else if (At(u"]]>")) {
                return false;
            } else {
                ++m_pos;
            }
        } while (!open.empty());
        return true;
    }

    // A reference, so the caller's text must outlive the Checker.
    const Text& m_text;
    size_t m_pos = 0;
    // Half-open offsets into m_text.
    std::vector<std::pair<size_t, size_t>> m_buttons;  // begin, end
};

}  // namespace

std::optional<toolbar::ButtonList> ParseWellFormedButtons(const toolbar::Text& text)
{
    return Checker(text).Run();
}
