; The Windows installer of zelvoGDB Setup: the programs with the update files beside them, the
; help and the icon, Start-menu entries and an uninstaller. Made by scripts/package-windows.sh:
;   makensis -DSTAGE=<staged zelvoGDB folder> -DOUTFILE=<setup.exe> -DVERSION=<version text>
;            -DVERSION_NUMBERS=<major.minor.patch.0> zelvogdb.nsi
; (the version as the programs' --version print it, and its numbers for the installer's own
; version resource, which takes four numbers only).
!ifndef VERSION
  !error "VERSION must be given (scripts/package-windows.sh does)"
!endif
!ifndef VERSION_NUMBERS
  !error "VERSION_NUMBERS must be given (scripts/package-windows.sh does)"
!endif
Unicode true
; A 64-bit installer for the 64-bit programs (and so Wine runs it without its 32-bit part).
Target amd64-unicode
Name "zelvoGDB Setup"
OutFile "${OUTFILE}"
VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=1033 "ProductName" "zelvoGDB Setup"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "zelvoGDB Setup installer"
VIAddVersionKey /LANG=1033 "LegalCopyright" ""
Icon "${STAGE}\zelvogdb.ico"
UninstallIcon "${STAGE}\zelvogdb.ico"
; For the user alone: no administrator rights needed.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\zelvoGDB"
SetCompressor /SOLID lzma

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "zelvoGDB Setup"
  SetShellVarContext current
  SetOutPath "$INSTDIR\bin"
  File "${STAGE}\bin\*.*"
  SetOutPath "$INSTDIR\share\zelvogdb"
  File "${STAGE}\share\zelvogdb\*.*"
  SetOutPath "$INSTDIR\share\zelvogdb\help"
  File "${STAGE}\share\zelvogdb\help\*.*"
  SetOutPath "$INSTDIR\share\zelvogdb\licences"
  File "${STAGE}\share\zelvogdb\licences\*.*"
  SetOutPath "$INSTDIR"
  File "${STAGE}\README.txt"
  File "${STAGE}\zelvogdb.ico"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\zelvoGDB"
  ; The program starts in its own folder, where the update files are.
  SetOutPath "$INSTDIR\bin"
  CreateShortCut "$SMPROGRAMS\zelvoGDB\zelvoGDB Setup.lnk" "$INSTDIR\bin\zelvogdb-setup.exe"
  ; The terminal front end runs in a command prompt in its own folder.
  CreateShortCut "$SMPROGRAMS\zelvoGDB\zelvoGDB command prompt.lnk" "$SYSDIR\cmd.exe" \
    '/k "cd /d "$INSTDIR\bin" && zelvogdb-cli.exe --help"' "$INSTDIR\zelvogdb.ico"
  CreateShortCut "$SMPROGRAMS\zelvoGDB\zelvoGDB help.lnk" "$INSTDIR\share\zelvogdb\help\welcome.html"
  CreateShortCut "$SMPROGRAMS\zelvoGDB\Uninstall zelvoGDB.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\zelvoGDB\zelvoGDB Setup.lnk"
  Delete "$SMPROGRAMS\zelvoGDB\zelvoGDB command prompt.lnk"
  Delete "$SMPROGRAMS\zelvoGDB\zelvoGDB help.lnk"
  Delete "$SMPROGRAMS\zelvoGDB\Uninstall zelvoGDB.lnk"
  RMDir "$SMPROGRAMS\zelvoGDB"
  ; Only what the installer put there: update files added by hand stay.
  Delete "$INSTDIR\bin\zelvogdb-setup.exe"
  Delete "$INSTDIR\bin\zelvogdb-cli.exe"
  Delete "$INSTDIR\bin\zelvo9-mkupdates.exe"
  Delete "$INSTDIR\share\zelvogdb\help\*.html"
  Delete "$INSTDIR\share\zelvogdb\help\*.hh?"
  RMDir "$INSTDIR\share\zelvogdb\help"
  Delete "$INSTDIR\share\zelvogdb\licences\gensio-COPYING.LIB.txt"
  Delete "$INSTDIR\share\zelvogdb\licences\openssl-LICENSE.txt"
  RMDir "$INSTDIR\share\zelvogdb\licences"
  Delete "$INSTDIR\share\zelvogdb\zelvogdb-setup.png"
  RMDir "$INSTDIR\share\zelvogdb"
  RMDir "$INSTDIR\share"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\zelvogdb.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\bin"
  RMDir "$INSTDIR"
SectionEnd
