@echo off
rem The nightly update as the scheduled task runs it: the unattended job of
rem the console program, its output added to the home's nightly.log.
"%~dp0zelvaro-hazmat.com" UPDATE --batch >> "%ProgramData%\Zelvaro hazmat\nightly.log" 2>&1
exit /b %ERRORLEVEL%
