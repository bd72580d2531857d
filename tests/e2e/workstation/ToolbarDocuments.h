// Cadrelle Custom Toolbar documents for the tests, written as their narrow
// text with LF line ends; Crlf gives the form in which the host and the
// installer's rewrite leave them on disk.
#pragma once

#include <string>

#include "Workstation.h"

namespace e2e {

std::string Crlf(const std::string& text);

// The document around its buttons; `afterButtons` goes between the end of
// the Buttons element and the end of the root.
std::string Document(const std::string& buttons, const std::string& afterButtons = "");

// A button laid out as the installer lays out its own.
std::string Button(const std::string& picture, const std::string& program,
                   const std::string& toolTip, const std::string& argument = "");

// The Kindharbour button as the installer builds it for this workstation.
inline const std::string kOwnButton =
    Button(Workstation::Picture(), Workstation::Launcher(), "Kindharbour");
// Someone else's button.
inline const std::string kFaresButton =
    Button("C:\\Apps\\fares.bmp", "C:\\Apps\\fares.exe", "Fares");

// On disk: ours behind another button, and the other one alone.
inline const std::string kOwnAndOther = Crlf(Document(kFaresButton + kOwnButton));
inline const std::string kOtherOnly = Crlf(Document(kFaresButton));

// The document a first install creates where there was none, as on disk.
inline const std::string kFirstInstallDocument =
    "<CadrelleToolbar>\r\n"
    "\t<BitmapSizeX>32</BitmapSizeX>\r\n"
    "\t<BitmapSizeY>32</BitmapSizeY>\r\n"
    "\t<Buttons>\r\n"
    "\t\t<Button>\r\n"
    "\t\t\t<Picture><![CDATA[C:\\Tessaly\\SW\\Content\\Toolbar Artwork\\Kindharbour.bmp]]>"
    "</Picture>\r\n"
    "\t\t\t<Transparent>N</Transparent>\r\n"
    "\t\t\t<ActionType>E</ActionType>\r\n"
    "\t\t\t<Action><![CDATA[C:\\Tessaly\\SW\\KindHarb.exe]]></Action>\r\n"
    "\t\t\t<Argument><![CDATA[]]></Argument>\r\n"
    "\t\t\t<ToolTip><![CDATA[Kindharbour]]></ToolTip>\r\n"
    "\t\t</Button>\r\n"
    "\t</Buttons>\r\n"
    "</CadrelleToolbar>";

}  // namespace e2e
