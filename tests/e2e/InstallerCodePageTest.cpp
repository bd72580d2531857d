// End-to-end tests of the installer's paths under the ANSI code pages of
// other languages: Japanese (932), where characters such as ソ (83 5C) and
// 表 (95 5C) carry a backslash as their second byte, and Cyrillic (1251).
// Each case installs, replaces and removes the Kindharbour button or menu
// item from the command line, with host folders, documents, the setup
// folder and the log named in that code page, and states the exit codes,
// the log's UTF-8 lines and the files left behind.
//
// Wine takes a process's ANSI code page from its Unix locale, so
// code-pages.sh runs this program once per code page, each time with only
// that code page's cases (CodePage932/..., CodePage1251/...), and with
// KH_CODE_PAGE_STAGE set: a case run under any other code page then fails.
// Without it (a Windows whose system locale is Japanese or Russian runs the
// cases of its code page natively) a case of another code page is skipped
// and says which system locale it needs.  The names below are written in
// UTF-8; the test hands them to the programs in the ANSI code page, as the
// host's WIN.INI and settings files hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ExpectedTexts.h"
#include "LogEvents.h"
#include "Files.h"
#include "HostSettings.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "ToolbarDocuments.h"
#include "Utf16Documents.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------
// Text in three forms: UTF-8 here, the ANSI code page for the programs'
// narrow functions and narrow documents, UTF-16 for the other documents.

std::wstring WideFromUtf8(const std::string& utf8)
{
    std::wstring wide(utf8.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    if (n == 0 && !utf8.empty())
        Fail("not UTF-8: " + utf8, true);
    wide.resize(n);
    return wide;
}

// A name the code page cannot spell would test nothing: that fails.
std::string Ansi(const std::string& utf8)
{
    const std::wstring wide = WideFromUtf8(utf8);
    std::string narrow(wide.size() * 2, '\0');
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), narrow.data(),
                                      static_cast<int>(narrow.size()), nullptr, &defaulted);
    if (defaulted || (n == 0 && !wide.empty()))
        Fail("code page " + std::to_string(GetACP()) + " cannot spell " + utf8);
    narrow.resize(n);
    return narrow;
}

// FF FE and the text in UTF-16LE: the other storage form of the document.
std::string Utf16Bytes(const std::string& utf8)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : WideFromUtf8(utf8)) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The cases

enum class Route {
    narrowDocument,  // Cadrelle 3.10, a narrow document with another button
    utf16Document,   // Cadrelle 3.10, a UTF-16 document with another button
    newDocument,     // Cadrelle 3.10, no document: created, then deleted
    menu,            // Tallowmere 3.60, its display settings
};

// Every path in UTF-8; folders end with a backslash, as WIN.INI gives them.
struct PathCase {
    const char* name;
    UINT codePage;
    Route route;
    const char* root;      // holds everything below, removed before and after
    const char* setupDir;  // where the installer is started from
    const char* swDir;
    const char* dataDir;
    const char* document;  // cadrel.ini's Toolbar Path; empty: the default
    const char* log;       // the /log= file; its folder is made
    const char* other;     // another program's name, in the other button
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

// A software folder of 129 characters whose files' paths are shorter than
// MAX_PATH characters but longer than MAX_PATH bytes in code page 932.
std::string Repeated(const std::string& text, int times)
{
    std::string all;
    while (times-- > 0)
        all += text;
    return all;
}
const std::string kLongSwDir = "C:\\コード表\\" + Repeated("表", 120) + "\\";

const PathCase kPathCases[] = {
    // 表示ソ ends with 83 5C before its backslash: "...\x83\x5C\x5C".
    {"NarrowDocumentInTheSoftwareFolder", 932, Route::narrowDocument, "C:\\コード表",
     "C:\\コード表\\セットアップソ", "C:\\コード表\\表示ソ\\", "C:\\コード表\\データ表\\", "",
     "C:\\コード表\\記録表\\ソ.log", "運賃表"},
    // A folder named 表 alone: "\x95\x5C\x5C".  The log's name ends with
    // 表, so that the quote after it follows a byte 5C on the command line.
    {"Utf16DocumentNamedByCadrelIni", 932, Route::utf16Document, "C:\\コード表",
     "C:\\コード表\\表", "C:\\コード表\\ソ\\", "C:\\コード表\\データ表\\",
     "C:\\コード表\\表\\ツールバー表.xml", "C:\\コード表\\表\\記録表", "運賃表"},
    {"NewDocumentNamedByCadrelIni", 932, Route::newDocument, "C:\\コード表",
     "C:\\コード表\\セットアップソ", "C:\\コード表\\表示ソ\\", "C:\\コード表\\データ表\\",
     "C:\\コード表\\ソ\\ツールバー表.xml", "C:\\コード表\\記録表\\ソ.log", ""},
    {"SoftwareFolderLongerThanMaxPathBytes", 932, Route::narrowDocument, "C:\\コード表",
     "C:\\コード表\\セットアップソ", kLongSwDir.c_str(), "C:\\コード表\\データ表\\", "",
     "C:\\コード表\\記録表\\ソ.log", "運賃表"},
    {"MenuItemInTheDataFolder", 932, Route::menu, "C:\\コード表", "C:\\コード表\\セットアップソ",
     "C:\\コード表\\表示ソ\\", "C:\\コード表\\端末表\\", "", "C:\\コード表\\記録表\\ソ.log", ""},
    {"NarrowDocumentInTheSoftwareFolder", 1251, Route::narrowDocument, "C:\\Кассы",
     "C:\\Кассы\\Установка", "C:\\Кассы\\Программы\\", "C:\\Кассы\\Данные\\", "",
     "C:\\Кассы\\Журнал\\установка.log", "Тарифы"},
    {"Utf16DocumentNamedByCadrelIni", 1251, Route::utf16Document, "C:\\Кассы",
     "C:\\Кассы\\Установка", "C:\\Кассы\\Программы\\", "C:\\Кассы\\Данные\\",
     "C:\\Кассы\\Панель\\Кнопки.xml", "C:\\Кассы\\Журнал\\установка.log", "Тарифы"},
};

std::vector<PathCase> CasesOf(UINT codePage)
{
    std::vector<PathCase> cases;
    std::copy_if(std::begin(kPathCases), std::end(kPathCases), std::back_inserter(cases),
                 [&](const PathCase& c) { return c.codePage == codePage; });
    return cases;
}

std::string FolderOf(const std::string& utf8Path)
{
    return utf8Path.substr(0, utf8Path.find_last_of('\\'));
}

// ---------------------------------------------------------------------------
// The log: "<local time> [<process id>] <event>: <text>" and CR LF (LogEvents.h).

// What a run said, apart: the "changed:" lines sorted (their order is the
// order of the action's steps, stated by the other tests), the rest in order.
struct Said {
    std::vector<std::string> events;
    std::vector<std::string> changed;
};

Said EventsOf(const std::string& text)
{
    Said said;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find("\r\n", begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 2;
        const size_t at = line.find("] ");
        const std::string event = at == std::string::npos ? line : line.substr(at + 2);
        if (event.rfind("changed: ", 0) == 0)
            said.changed.push_back(event);
        else
            said.events.push_back(event);
    }
    std::sort(said.changed.begin(), said.changed.end());
    return said;
}

std::vector<std::string> Changed(std::vector<std::string> utf8Paths)
{
    std::vector<std::string> lines;
    for (const std::string& path : utf8Paths)
        lines.push_back(Event("changed", path));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// ---------------------------------------------------------------------------
// The fixture: the case's workstation, laid out afresh.

// Set by code-pages.sh, which starts each run under the locale its cases
// need: a code page other than the case's is then a mistake of the stage.
bool InCodePageStage() { return std::getenv("KH_CODE_PAGE_STAGE") != nullptr; }

// The system locale (Windows: Region, "Language for non-Unicode programs")
// whose ANSI code page a case needs.
std::string LocaleOf(UINT codePage)
{
    if (codePage == 932)
        return "Japanese";
    if (codePage == 1251)
        return "Russian";
    return "one of code page " + std::to_string(codePage);
}

class CodePagePathTest : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        const PathCase& c = GetParam();
        if (!InCodePageStage() && GetACP() != c.codePage)
            GTEST_SKIP() << "the system's ANSI code page is " << GetACP() << "; this case needs "
                         << c.codePage << ": set the system locale to " << LocaleOf(c.codePage);
        ASSERT_EQ(GetACP(), c.codePage)
            << "run under the code page's locale (tests/e2e/code-pages.sh)";
        DeleteTree(Ansi(c.root));
        for (const std::string& folder :
             {std::string(c.setupDir), SwDir() + "Content\\Toolbar Artwork", DataDir() + "WSTN",
              FolderOf(c.log)})
            MakeFolders(Ansi(folder));
        for (const std::string& file : {Workstation::BuiltInstaller(), Workstation::BuiltLauncher(),
                                        Workstation::ShippedPicture()}) {
            const std::string target = Ansi(c.setupDir) + file.substr(file.find_last_of('\\'));
            if (!CopyFileA(file.c_str(), target.c_str(), FALSE))
                Fail("cannot copy " + file, true);
        }
        DeleteWinIniSection("Tallowmere");
        SetWinIniValue("Tallowmere", "SWDIR", Ansi(SwDir()));
        SetWinIniValue("Tallowmere", "DATADIR", Ansi(DataDir()));

        const std::string stub = PathFromTestProgram("recorder.exe");
        if (c.route == Route::menu) {
            MakeHostProgram(stub, Ansi(SwDir() + "tmlogon.exe"), HostVersion{std::nullopt, "3.60"});
            WriteBytes(Ansi(DisplayIni()), kDisplaySettings);
            return;
        }
        MakeHostProgram(stub, Ansi(SwDir() + "cadrel.exe"), HostVersion{"3.10.0.0", std::nullopt});
        if (*c.document) {
            MakeFolders(Ansi(FolderOf(c.document)));
            SetIniValue(Ansi(CadrelIni()), "Toolbar", "Path", Ansi(c.document));
        }
        if (c.route == Route::narrowDocument)
            WriteBytes(Ansi(DocumentPath()), Ansi(OriginalDocument()));
        else if (c.route == Route::utf16Document)
            WriteBytes(Ansi(DocumentPath()), Utf16Bytes(OriginalDocument()));
    }

    void TearDown() override
    {
        // The other tests run under another code page, which cannot read
        // these names.  A case of another code page laid nothing out, and
        // its names may not be spelt in this one.
        if (GetACP() != GetParam().codePage)
            return;
        DeleteTree(Ansi(GetParam().root));
        DeleteWinIniSection("Tallowmere");
    }

    static std::string SwDir() { return GetParam().swDir; }
    static std::string DataDir() { return GetParam().dataDir; }
    static std::string CadrelIni() { return DataDir() + "WSTN\\cadrel.ini"; }
    static std::string DisplayIni() { return DataDir() + "WSTN\\dvtedisp.ini"; }
    static std::string Launcher() { return SwDir() + "KindHarb.exe"; }
    static std::string Picture() { return SwDir() + "Content\\Toolbar Artwork\\Kindharbour.bmp"; }
    static std::string DocumentPath()
    {
        return *GetParam().document ? GetParam().document : SwDir() + "CAToolbar.xml";
    }

    // In UTF-8, LF line ends, as the installer builds it.
    static std::string OwnButton()
    {
        return Button(Picture(), Launcher(), "Kindharbour");
    }
    static std::string OtherButton()
    {
        const std::string other = GetParam().other;
        return Button("C:\\Apps\\" + other + ".bmp", "C:\\Apps\\" + other + ".exe", other);
    }
    static std::string OriginalDocument() { return Crlf(Document(OtherButton())); }

    // The start line of a run with the case's log: it names every option.
    static std::string Logged(const std::string& command)
    {
        return command + " /log=" + GetParam().log;
    }

    // Runs the installer's command line with the case's log; the log holds
    // exactly what went to standard output.
    WindowlessRun Run(const std::string& command)
    {
        const std::optional<std::string> before = ReadBytes(Ansi(GetParam().log));
        const WindowlessRun run =
            RunWithoutWindows(Ansi(GetParam().setupDir) + "\\KindharbourAddon.exe",
                              command + " \"/log=" + Ansi(GetParam().log) + "\"",
                              Ansi(GetParam().setupDir));
        EXPECT_EQ(run.windows, std::vector<std::string>{}) << command;
        EXPECT_EQ(ReadBytes(Ansi(GetParam().log)), before.value_or("") + run.output) << command;
        return run;
    }
};

INSTANTIATE_TEST_SUITE_P(CodePage932, CodePagePathTest, testing::ValuesIn(CasesOf(932)),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(CodePage1251, CodePagePathTest, testing::ValuesIn(CasesOf(1251)),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

// Install, install again (replace), remove: each run ends with its exit
// code, names every file it changed in the log's UTF-8, and leaves the
// files where the code page's names put them.
TEST_P(CodePagePathTest, InstallReplaceRemove)
{
    const PathCase& c = GetParam();
    const bool menu = c.route == Route::menu;
    const std::string info =
        Event("system information", "System Information:\t" +
                                        std::string(menu ? "Tallowmere 3.60" : "Cadrelle 3.10.0.0"));
    const std::string ready = Event("note", ReadyNote(menu ? "Tallowmere" : "Cadrelle"));
    const std::string present =
        Event("note", menu ? kMenuItemPresentNote : ButtonPresentNote("Cadrelle"));
    const std::string added = Event("message", menu ? kMenuItemAdded : kButtonAdded);
    const std::string removed = Event("message", menu ? kMenuItemRemoved : kButtonRemoved);
    const std::string entryFile = menu ? DisplayIni() : DocumentPath();

    // The files each run changes.
    std::vector<std::string> installed = {Launcher(), entryFile};
    std::vector<std::string> replaced = installed;
    std::vector<std::string> taken = {Launcher(), entryFile};
    if (!menu) {
        installed.push_back(Picture());
        installed.push_back(CadrelIni());  // Visible=1
        replaced.push_back(Picture());
    }
    if (c.route == Route::newDocument)
        taken.push_back(CadrelIni());  // Visible=0

    const WindowlessRun install = Run("/install");
    EXPECT_EQ(install.exitCode, 0u) << install.output;
    const Said installSaid = EventsOf(install.output);
    EXPECT_EQ(installSaid.events, (std::vector<std::string>{Start(Logged("/install")), info, ready, added,
                                                              Event("exit", "0 (installed)")}));
    EXPECT_EQ(installSaid.changed, Changed(installed));
    // Compared, not printed: a program's bytes say nothing to a reader.
    EXPECT_TRUE(ReadBytes(Ansi(Launcher())) == ReadBytes(Workstation::BuiltLauncher()))
        << "the launcher is not the one shipped";
    if (!menu) {
        EXPECT_TRUE(ReadBytes(Ansi(Picture())) == ReadBytes(Workstation::ShippedPicture()))
            << "the picture is not the one shipped";
        EXPECT_EQ(IniValue(Ansi(CadrelIni()), "Toolbar", "Visible"), "1");
    }

    // The document (or the display settings) as the install left it.
    const std::optional<std::string> afterInstall = ReadBytes(Ansi(entryFile));
    switch (c.route) {
    case Route::narrowDocument:
        EXPECT_EQ(afterInstall, Ansi(Crlf(Document(OtherButton() + OwnButton()))));
        break;
    case Route::newDocument:
        EXPECT_EQ(afterInstall, Ansi(Crlf(Document(OwnButton()))));
        break;
    case Route::utf16Document: {
        // Around the buttons the layout is the XML parser's; the new
        // element's line ends are CR LF, as the others', with Wine's MSXML.
        // On Windows: what any layout keeps (Utf16Documents.h).
        if (!RunningUnderWine()) {
            EXPECT_EQ(BrokenUtf16Promises(Ansi(entryFile), {OtherButton(), OwnButton()}), "");
            break;
        }
        const std::optional<std::string> text = Utf8FromUtf16Document(afterInstall);
        ASSERT_TRUE(text) << "not UTF-16 after the install";
        EXPECT_NE(text->find(Crlf(OtherButton())), std::string::npos) << *text;
        EXPECT_NE(text->find(Crlf(OwnButton() + "\t</Buttons>")), std::string::npos) << *text;
        break;
    }
    case Route::menu:
        EXPECT_EQ(IniValue(Ansi(DisplayIni()), "DELVA_COMPANIONS", "Kindharbour"), "EXE");
        EXPECT_EQ(IniValue(Ansi(DisplayIni()), "Kindharbour", "exe"), "KindHarb.exe");
        break;
    }

    const WindowlessRun replace = Run("/install");
    EXPECT_EQ(replace.exitCode, 0u) << replace.output;
    const Said replaceSaid = EventsOf(replace.output);
    EXPECT_EQ(replaceSaid.events, (std::vector<std::string>{Start(Logged("/install")), info, present,
                                                              added, Event("exit", "0 (installed)")}));
    EXPECT_EQ(replaceSaid.changed, Changed(replaced));
    // The entry is rebuilt where it is, to the same bytes, on every route.
    EXPECT_EQ(ReadBytes(Ansi(entryFile)), afterInstall) << "the entry was not replaced in place";

    const WindowlessRun remove = Run("/remove");
    EXPECT_EQ(remove.exitCode, 0u) << remove.output;
    const Said removeSaid = EventsOf(remove.output);
    EXPECT_EQ(removeSaid.events, (std::vector<std::string>{Start(Logged("/remove")), info, present, removed,
                                                             Event("exit", "0 (removed)")}));
    EXPECT_EQ(removeSaid.changed, Changed(taken));
    EXPECT_FALSE(Exists(Ansi(Launcher())));

    const std::optional<std::string> afterRemove = ReadBytes(Ansi(entryFile));
    switch (c.route) {
    case Route::narrowDocument:
        EXPECT_EQ(afterRemove, Ansi(OriginalDocument()));
        break;
    case Route::newDocument:
        EXPECT_EQ(afterRemove, std::nullopt);
        EXPECT_EQ(IniValue(Ansi(CadrelIni()), "Toolbar", "Visible"), "0");
        break;
    case Route::utf16Document: {
        if (!RunningUnderWine()) {
            EXPECT_EQ(BrokenUtf16Promises(Ansi(entryFile), {OtherButton()}), "");
            // Another install and remove give the bytes of the first.
            EXPECT_EQ(Run("/install").exitCode, 0u);
            EXPECT_EQ(ReadBytes(Ansi(entryFile)), afterInstall) << "the second install";
            EXPECT_EQ(Run("/remove").exitCode, 0u);
            EXPECT_EQ(ReadBytes(Ansi(entryFile)), afterRemove) << "the second remove";
            break;
        }
        const std::optional<std::string> text = Utf8FromUtf16Document(afterRemove);
        ASSERT_TRUE(text) << "not UTF-16 after the remove";
        EXPECT_EQ(text->find("Kindharbour"), std::string::npos) << *text;
        EXPECT_NE(text->find(Crlf(OtherButton())), std::string::npos) << *text;
        break;
    }
    case Route::menu:
        EXPECT_EQ(afterRemove, kDisplaySettings);
        break;
    }
}

}  // namespace

// A message that names a path shows it whole: in the dialog's note, in the
// ANSI code page, and in the log, in UTF-8.  Under code page 932 only, where
// a path can be cut (the log's Cyrillic is stated by the cases above).
class CodePageNoteTest : public CodePagePathTest {};

std::vector<PathCase> NarrowDocumentCaseOf(UINT codePage)
{
    std::vector<PathCase> cases = CasesOf(codePage);
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const PathCase& c) {
                                   return std::string(c.name) != "NarrowDocumentInTheSoftwareFolder";
                               }),
                cases.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(CodePage932, CodePageNoteTest,
                         testing::ValuesIn(NarrowDocumentCaseOf(932)),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

// Narrow documents the installer cannot write back whole: one without its
// Buttons element, and one holding a lone lead byte of code page 932 (83
// before a blank), which is no character: read as one, it would come back
// from a rewrite as another character, or take the blank with it.
struct UnreadableDocument {
    const char* name;
    std::string bytes;  // in the ANSI code page
};

std::vector<UnreadableDocument> UnreadableDocuments(const std::string& otherButton)
{
    return {{"WithoutButtons", "<CadrelleToolbar>\r\n</CadrelleToolbar>"},
            {"LoneLeadByte", Ansi(Crlf(Document(otherButton, "\t<!-- "))) + "\x83" +
                                 Ansi(Crlf(" -->\n</CadrelleToolbar>"))}};
}

TEST_P(CodePageNoteTest, DocumentThatCannotBeParsedIsNamedWholeAndLeftAsItWas)
{
    for (const UnreadableDocument& document : UnreadableDocuments(OtherButton())) {
        SCOPED_TRACE(document.name);
        WriteBytes(Ansi(DocumentPath()), document.bytes);
        {
            const Process installer = Process::Start(
                Ansi(GetParam().setupDir) + "\\KindharbourAddon.exe", "", Ansi(GetParam().setupDir));
            const InstallerView view = WaitForInstaller(installer);
            EXPECT_EQ(view.note, Ansi(UnableToParseNote(DocumentPath())));
            EXPECT_FALSE(view.okEnabled);
            Click(view.dialog, kIdCancel);
            EXPECT_EQ(installer.WaitForExit(), 0u);
        }

        for (const char* command : {"/status", "/install"}) {
            const WindowlessRun run = Run(command);
            EXPECT_EQ(run.exitCode, 1603u) << run.output;
            EXPECT_EQ(EventsOf(run.output).events,
                      (std::vector<std::string>{
                          Start(Logged(command)),
                          Event("system information", "System Information:\tCadrelle 3.10.0.0"),
                          Event("note", UnableToParseNote(DocumentPath())),
                          Event("message", UnableToParseNote(DocumentPath())),
                          Event("exit", "1603 (failed)")}));
        }
        EXPECT_EQ(ReadBytes(Ansi(DocumentPath())), document.bytes);
    }
}

// A narrow document's text is in the code page of the thread's locale (the
// user's), the paths in the ANSI code page (the system's).  Where the two
// differ (here 932 and 1251), a software folder whose bytes would not come
// back whole from the document's code page is not written into the
// document: the button would name files that are not there.  The install
// fails and says so; the launcher and the picture stay copied, as after any
// failure part-way.
class ThreadCodePageTest : public CodePagePathTest {};

// "Мои кассы": и (E8) before a blank is no character of code page 932.
const PathCase kThreadCodePageCase = {
    "NarrowDocumentAndAFolderThatCodePageCannotHold", 1251, Route::narrowDocument, "C:\\Кассы",
    "C:\\Кассы\\Установка", "C:\\Кассы\\Мои кассы\\", "C:\\Кассы\\Данные\\", "",
    "C:\\Кассы\\Журнал\\установка.log", "Fares"};

INSTANTIATE_TEST_SUITE_P(ThreadCodePage932, ThreadCodePageTest,
                         testing::Values(kThreadCodePageCase),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

// A UTF-16 document takes the same folder whole: its paths are spelt
// through the ANSI code page.
INSTANTIATE_TEST_SUITE_P(
    ThreadCodePage932, CodePagePathTest,
    testing::Values(PathCase{"Utf16DocumentAndAFolderThatCodePageCannotHold", 1251,
                             Route::utf16Document, "C:\\Кассы", "C:\\Кассы\\Установка",
                             "C:\\Кассы\\Мои кассы\\", "C:\\Кассы\\Данные\\",
                             "C:\\Кассы\\Панель\\Кнопки.xml",
                             "C:\\Кассы\\Журнал\\установка.log", "Тарифы"}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_P(ThreadCodePageTest, InstallFailsWithoutWritingTheDocument)
{
    char threadCodePage[8] = "";
    GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, threadCodePage,
                   sizeof threadCodePage);
    if (!InCodePageStage() && std::string(threadCodePage) != "932")
        GTEST_SKIP() << "the code page of the user's locale is " << threadCodePage
                     << "; this case needs 932: set the user's format (Region) to Japanese";
    ASSERT_STREQ(threadCodePage, "932") << "run with LC_MESSAGES of code page 932 "
                                           "(tests/e2e/code-pages.sh)";

    const WindowlessRun install = Run("/install");
    EXPECT_EQ(install.exitCode, 1603u) << install.output;
    const Said said = EventsOf(install.output);
    EXPECT_EQ(said.events,
              (std::vector<std::string>{
                  Start(Logged("/install")),
                  Event("system information", "System Information:\tCadrelle 3.10.0.0"),
                  Event("note", ReadyNote("Cadrelle")),
                  Event("message", "Unable to add the Kindharbour button to " + DocumentPath() +
                                       ": the path " + SwDir() +
                                       " cannot be written in the code page of that file." +
                                       kNoAction),
                  Event("exit", "1603 (failed)")}));
    // Seen before the install's first change: nothing was copied either.
    EXPECT_EQ(said.changed, std::vector<std::string>{});
    EXPECT_FALSE(Exists(Ansi(Launcher())));
    EXPECT_EQ(ReadBytes(Ansi(DocumentPath())), Ansi(OriginalDocument()));
}
