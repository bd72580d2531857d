@echo off
rem Runs the Kindharbour end-to-end tests of this kit (see README.txt):
rem   run-tests.cmd [/change-this-machine] [/even-if-host-configured] [/only=NAME] [/?]
rem   run-tests.cmd /put-back
rem The runner gets this folder first ("%~dp0." : a quoted path must not end
rem in a backslash, which would escape the closing quote), then the options.
"%~dp0tests\kit\kit_runner.exe" "%~dp0." %*
exit /b %errorlevel%
