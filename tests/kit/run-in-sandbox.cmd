@echo off
rem Runs this kit's tests in a new Windows Sandbox (Windows 10 and 11 Pro,
rem Enterprise, Education): this folder is mapped into the sandbox as
rem C:\KindharbourTests, writable, and run-tests.cmd runs there at logon, so
rem that results\ fills in here.  Nothing on this machine is changed.
rem   run-in-sandbox.cmd [/print]     /print: show the configuration only
setlocal EnableExtensions DisableDelayedExpansion
set "print="
if "%~1"=="" goto options_read
if /i "%~1"=="/print" if "%~2"=="" set "print=1" & goto options_read
if "%~1"=="/?" goto usage
echo Unknown option: %1
echo.
call :usage_text
exit /b 2
:usage
call :usage_text
exit /b 0

:options_read
rem This folder without its final backslash, and as XML text: a Windows
rem path may hold "&", which XML writes as "&amp;" (no other character of
rem XML's own is allowed in a path, nor is a double quote).
set "kit=%~dp0"
set "kit=%kit:~0,-1%"
set "kit_xml=%kit:&=&amp;%"
set "wsb=%TEMP%\KindharbourTests.wsb"

if defined print (
  call :configuration
  exit /b 0
)

rem Windows Sandbox is updated through the Store on recent Windows 11, and
rem may no longer be where it used to be: the configuration is opened through
rem its file association, as a double click would.  Without the feature
rem there is neither the program nor the association.
set "sandbox="
if exist "%windir%\System32\WindowsSandbox.exe" set "sandbox=1"
if exist "%windir%\Sysnative\WindowsSandbox.exe" set "sandbox=1"
assoc .wsb >nul 2>&1 && set "sandbox=1"
if not defined sandbox (
  echo Windows Sandbox is not installed here: no WindowsSandbox.exe and nothing opens .wsb files.
  echo It comes with Windows 10 and 11 Pro, Enterprise and Education, as the optional feature
  echo "Windows Sandbox".  Without it: run-tests.cmd /change-this-machine ^(see README.txt^).
  exit /b 1
)
rem Windows Sandbox reads the file as UTF-8: written in code page 65001, so
rem that a folder named in any language arrives whole.
set "codepage="
for /f "tokens=2 delims=:." %%c in ('chcp') do set "codepage=%%c"
chcp 65001 >nul
call :configuration > "%wsb%"
set "written=%errorlevel%"
if defined codepage chcp %codepage% >nul
if not "%written%"=="0" (
  echo Cannot write "%wsb%".
  exit /b 1
)
if exist "%kit%\results\runner-started.txt" del "%kit%\results\runner-started.txt"
echo Starting Windows Sandbox with %wsb%.
echo The tests run in its window; their results arrive in "%kit%\results".
echo The runner writes results\runner-started.txt as it starts: if it is not there a minute
echo after the sandbox's desktop shows, its logon command did not run (see README.txt).
start "" "%wsb%"
exit /b %errorlevel%

:configuration
setlocal EnableDelayedExpansion
echo ^<Configuration^>
echo   ^<MappedFolders^>
echo     ^<MappedFolder^>
echo       ^<HostFolder^>!kit_xml!^</HostFolder^>
echo       ^<SandboxFolder^>C:\KindharbourTests^</SandboxFolder^>
echo       ^<ReadOnly^>false^</ReadOnly^>
echo     ^</MappedFolder^>
echo   ^</MappedFolders^>
echo   ^<LogonCommand^>
echo     ^<Command^>cmd.exe /k C:\KindharbourTests\run-tests.cmd^</Command^>
echo   ^</LogonCommand^>
echo ^</Configuration^>
endlocal
exit /b 0

:usage_text
echo Runs this kit's tests in a new Windows Sandbox; results arrive in results\ here.
echo.
echo run-in-sandbox.cmd [/print]
echo.
echo   /print  Shows the sandbox's configuration and starts nothing.
exit /b 0
