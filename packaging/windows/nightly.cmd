@echo off
rem The nightly update as the scheduled task runs it: the unattended job of
rem the console program, every line it prints kept, with its date and time,
rem in nightly.log in the home in force (ZELVARO_HOME, else the default
rem home); the log keeps its last 1 MB and 90 days. The task's last result
rem is the run's exit status (started from a prompt, it prints there too).
"%~dp0zelvaro-hazmat.com" UPDATE --batch --log nightly.log
exit /b %ERRORLEVEL%
