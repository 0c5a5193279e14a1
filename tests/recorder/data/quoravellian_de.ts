<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Quoravellian</name>
    <message>
        <source>Localize.kAllNamesTaken</source>
        <translation>&apos;%3&apos; bis &apos;%4&apos; sind alle vergeben: &apos;%2&apos; lässt sich in %1 nicht sichern.</translation>
    </message>
</context>
</TS>
