<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Quoravellian</name>
    <message><source>Localize.kFile</source><translation>Datei</translation></message>
    <message><source>Localize.kOpenM</source><translation>Öffnen...</translation></message>
    <message><source>Localize.kCloseM</source><translation>Schließen...</translation></message>
    <message><source>Localize.kRecAndSave</source><translation>Aufnehmen (Sichern)</translation></message>
    <message><source>Localize.kAboutQuoravellianM</source><translation>Über Quoravellian...</translation></message>
    <message><source>Localize.kPreferencesM</source><translation>Einstellungen...</translation></message>
    <message><source>Localize.kEdit</source><translation>Bearbeiten</translation></message>
    <message><source>Localize.kUndo</source><translation>Widerrufen</translation></message>
    <message><source>Localize.kCut</source><translation>Ausschneiden</translation></message>
    <message><source>Localize.kCopy</source><translation>Kopieren</translation></message>
    <message><source>Localize.kPaste</source><translation>Einfügen</translation></message>
    <message><source>Localize.kClear</source><translation>Löschen</translation></message>
</context>
</TS>
