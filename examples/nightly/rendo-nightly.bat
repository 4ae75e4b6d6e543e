@echo off
rem rendo-nightly.bat: the day's echomail statistics on Windows, run once
rem Vorn is done for the day. The day goes into this month's history, the
rem traffic reports are posted into the echo STATS and kept in DAILY.RPT,
rem and the logs read are deleted; on the last day of a month the month's
rem report follows. Copy it to C:\FIDO, set the paths below, and have the
rem Task Scheduler run it every night at 23:55 (one line):
rem
rem   schtasks /create /tn "Rendo nightly" /sc daily /st 23:55 /tr "C:\FIDO\rendo-nightly.bat"
rem
rem It appends what Rendo says to RENDO-NIGHTLY.LOG. It ends with 0 also
rem after a quiet night, when there is no log to read (it says so), and
rem with 1 when something failed: the logs read stay for the next night.
setlocal
rem Vorn's directory: its logs and AREAS.BBS.
set FIDO=C:\FIDO
rem The logs in it, a name or a pattern.
set LOGS=VORN*.LOG
rem The history database, one file a month.
set HISTORY=C:\FIDO\HISTORY
rem The *.MSG directory of the echo STATS.
set STATS=C:\FIDO\MSG\STATS
rem rendo.exe, or its full path when its folder is not in PATH.
set RENDO=rendo
rem The tosser's command that sends what was posted; empty for none.
set SCAN=

cd /d "%FIDO%"
if %ERRORLEVEL% NEQ 0 exit /b 1
call :night >>"%FIDO%\RENDO-NIGHTLY.LOG" 2>&1
exit /b %ERRORLEVEL%

:night
set STATUS=0
rem This month (2027-01) and tomorrow's day of the month, from PowerShell:
rem the date the Command Prompt shows depends on the country settings.
set MONTH=
for /f "tokens=1,2" %%a in ('powershell -NoProfile -Command "$t = Get-Date; '{0:yyyy-MM} {1:dd}' -f $t, $t.AddDays(1)"') do (
  set MONTH=%%a
  set TOMORROW=%%b
)
if "%MONTH%"=="" (
  echo rendo-nightly: PowerShell did not tell the date
  exit /b 1
)

rem The day into this month's history. Rendo finds the logs without regard
rem to case, and passes over hidden and system files, as this test does.
dir /b /a:-d-h-s "%LOGS%" >nul 2>nul
if %ERRORLEVEL% NEQ 0 goto no_log
"%RENDO%" %LOGS% /l"%HISTORY%\RENDO-%MONTH%.DAT" /k /rtz /oDAILY.RPT /m"%STATS%" /uJo_Sysop /xAll /tDaily statistics
rem Not "if errorlevel 1": an interrupted run ends with a negative status.
if %ERRORLEVEL% NEQ 0 set STATUS=1
goto month

:no_log
echo rendo-nightly: no log matching %LOGS% in %FIDO%: Vorn did not run today

:month
rem On the last day of the month, the whole month from its history.
if not "%TOMORROW%"=="01" goto scan
if not exist "%HISTORY%\RENDO-%MONTH%.DAT" goto scan
"%RENDO%" /i"%HISTORY%\RENDO-%MONTH%.DAT" /oMONTHLY.RPT /m"%STATS%" /uJo_Sysop /xAll /tStatistics for %MONTH%
if %ERRORLEVEL% NEQ 0 set STATUS=1

:scan
if "%SCAN%"=="" exit /b %STATUS%
%SCAN%
if %ERRORLEVEL% NEQ 0 set STATUS=1
exit /b %STATUS%
