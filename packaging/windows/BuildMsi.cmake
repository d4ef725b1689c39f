# Builds the MSI from the WiX source and the stage's component list, run in
# the build's msi folder (wixl takes the files' paths relative to it).
# -DWIXL= -DMSIBUILD= -DVERSION= -DOUTPUT=
execute_process(
  COMMAND ${WIXL} -a x64 -D Version=${VERSION} -D Stage=../stage -D Win64=yes -D Source=.
          -D TaskXml=nightly-task.xml -D Icon=zelvaro-hazmat.ico -o ${OUTPUT}
          zelvaro-hazmat.wxs files.wxs
  COMMAND_ERROR_IS_FATAL ANY)
# The system programs' actions as programs of the system folder, run as the
# system after the files are in place (type 34, deferred, no impersonation;
# 0x40: a failure ignored), which wixl does not write itself; NIGHTLY passed
# to the installing service as the other public properties; an earlier
# package of the same three-field version replaced too (Windows Installer
# compares three fields: 2.5.0.2 replaces 2.5.0.1; 0x200, the maximum
# inclusive).
file(READ zelvaro-hazmat.wxs wxs)
string(REGEX MATCH "UpgradeCode=\"([0-9A-F-]+)\"" _ "${wxs}")
set(upgrade_code "{${CMAKE_MATCH_1}}")
foreach(query
    "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')"
    "UPDATE `CustomAction` SET `Type` = 3106, `Source` = 'System64Folder' WHERE `Action` = 'SetHomeAccess' OR `Action` = 'MakeTask'"
    "UPDATE `CustomAction` SET `Type` = 3170, `Source` = 'System64Folder' WHERE `Action` = 'AddGroup' OR `Action` = 'RemoveTask'"
    "UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;NIGHTLY' WHERE `Property` = 'SecureCustomProperties'")
  execute_process(COMMAND ${MSIBUILD} ${OUTPUT} -q "${query}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
