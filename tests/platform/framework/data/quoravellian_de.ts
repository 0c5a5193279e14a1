<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Quoravellian</name>
    <message>
        <source>Localize.kFile</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Localize.kSaveFolderS</source>
        <translation>Speicherordner: </translation>
    </message>
    <message>
        <source>Localize.kCut</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>Other</name>
    <message>
        <source>Localize.kEdit</source>
        <translation>Bearbeiten</translation>
    </message>
</context>
</TS>
