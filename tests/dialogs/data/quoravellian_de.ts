<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Quoravellian</name>
    <message>
        <source>Localize.kFolderRefused</source>
        <translation>Abgelehnt: %1, weil %3.</translation>
    </message>
    <message>
        <source>Localize.kReasonLineBreak</source>
        <translation>sein Pfad einen Zeilenumbruch enthält</translation>
    </message>
    <message>
        <source>Localize.kNotKept</source>
        <translation>Nicht behalten: %1.</translation>
    </message>
    <message>
        <source>Localize.kNotKeptWhy</source>
        <translation>Nicht behalten: %1 (%3).</translation>
    </message>
    <message>
        <source>Localize.kNotKeptInFile</source>
        <translation>Nicht behalten: %1 in %2.</translation>
    </message>
    <message>
        <source>Localize.kNotKeptInFileWhy</source>
        <translation>Nicht behalten: %1 in %2 (%3).</translation>
    </message>
</context>
</TS>
