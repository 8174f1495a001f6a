<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="nl">
<context>
    <name>Panel</name>
    <message>
        <source>Diagnose.    versie</source>
        <extracomment>title</extracomment>
        <translation>Diagnose.    Version</translation>
    </message>
    <message>
        <source>Besturing Kelvard</source>
        <extracomment>title</extracomment>
        <translation>Steuerung Kelvard</translation>
    </message>
    <message>
        <source>Design</source>
        <extracomment>TbxError</extracomment>
        <translation>Design</translation>
    </message>
    <message>
        <source>Recall</source>
        <extracomment>ButtRecall</extracomment>
        <translation>Abruf</translation>
    </message>
    <message>
        <source>Save</source>
        <extracomment>ButtSave</extracomment>
        <translation>Merken</translation>
    </message>
    <message>
        <source>Koeling</source>
        <extracomment>GroupBox2</extracomment>
        <translation>Kühlung</translation>
    </message>
    <message>
        <source>Uit</source>
        <extracomment>ButtKoelMode</extracomment>
        <translation>Aus</translation>
    </message>
    <message>
        <source>L</source>
        <extracomment>ButtKoelDebiet</extracomment>
        <translation>N</translation>
    </message>
    <message>
        <source>Voeding   mm/min</source>
        <extracomment>GroupBox4</extracomment>
        <translation>Vorschub   mm/min</translation>
    </message>
    <message>
        <source>Wiel</source>
        <extracomment>ButtVoedingMode</extracomment>
        <translation>Rad</translation>
    </message>
    <message>
        <source>Spindel</source>
        <extracomment>GroupBox3</extracomment>
        <translation>Spindel</translation>
    </message>
    <message>
        <source> Rem</source>
        <extracomment>ButtSpindelBrake</extracomment>
        <translation> Halt</translation>
    </message>
    <message>
        <source>Diagnose</source>
        <extracomment>title</extracomment>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Tandwiel Frezen</source>
        <extracomment>title</extracomment>
        <translation>Zahnrad fräsen</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>ButtExit ButtGatExit</extracomment>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Gatencirkel</source>
        <extracomment>title</extracomment>
        <translation>Lochkreis</translation>
    </message>
    <message>
        <source>Stap X</source>
        <extracomment>ButtGatStap</extracomment>
        <translation>Schritt X</translation>
    </message>
    <message>
        <source>Deling</source>
        <extracomment>title</extracomment>
        <translation>Teilung</translation>
    </message>
    <message>
        <source>Klaar</source>
        <extracomment>ButtBoogKlaar</extracomment>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Auto</source>
        <extracomment>ButtKoelMode</extracomment>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Aan</source>
        <extracomment>ButtKoelMode</extracomment>
        <translation>Ein</translation>
    </message>
    <message>
        <source>M</source>
        <extracomment>ButtKoelDebiet</extracomment>
        <translation>M</translation>
    </message>
    <message>
        <source>H</source>
        <extracomment>ButtKoelDebiet</extracomment>
        <translation>H</translation>
    </message>
    <message>
        <source>Num</source>
        <extracomment>ButtVoedingMode</extracomment>
        <translation>Num</translation>
    </message>
    <message>
        <source>Hand matig</source>
        <extracomment>ButtVoedingMode</extracomment>
        <translation>Von Hand</translation>
    </message>
    <message>
        <source>Ok</source>
        <extracomment>TbxError</extracomment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Nood STOP is ingedrukt</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>NOT-HALT gedrückt</translation>
    </message>
    <message>
        <source>Schakel Drive Power in</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Antrieb einschalten</translation>
    </message>
    <message>
        <source>Aantal tanden opgeven</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Zähnezahl eingeben</translation>
    </message>
    <message>
        <source>Fout in X-liniaal</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Fehler im X-Maßstab</translation>
    </message>
    <message>
        <source>Fout in Z-liniaal</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Fehler im Z-Maßstab</translation>
    </message>
    <message>
        <source>Geen communicatie met Linialen</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Keine Verbindung zu Maßstäben</translation>
    </message>
    <message>
        <source>Overstroom X</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Überstrom X</translation>
    </message>
    <message>
        <source>Overstroom Z</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Überstrom Z</translation>
    </message>
    <message>
        <source>Overstroom KoelPomp</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Überstrom Kühlpumpe</translation>
    </message>
    <message>
        <source>Fake Mode</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Fake Mode</translation>
    </message>
    <message>
        <source>Geen Communicatie met Machine</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Keine Verbindung zur Maschine</translation>
    </message>
    <message>
        <source>Onbekende fout</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Aantal gaten opgeven</source>
        <extracomment>TbxError</extracomment>
        <translation>Lochanzahl eingeben</translation>
    </message>
    <message>
        <source>Diameter opgeven</source>
        <extracomment>TbxError</extracomment>
        <translation>Durchmesser eingeben</translation>
    </message>
    <message>
        <source>Gat buiten bereik</source>
        <extracomment>TbxError</extracomment>
        <translation>Loch außerhalb Bereich</translation>
    </message>
    <message>
        <source>Boog buiten bereik</source>
        <extracomment>TbxError</extracomment>
        <translation>Bogen außerhalb Bereich</translation>
    </message>
    <message>
        <source>Stap Y</source>
        <extracomment>ButtGatStap</extracomment>
        <translation>Schritt Y</translation>
    </message>
    <message>
        <source>actief</source>
        <extracomment>LbxAlarmen</extracomment>
        <translation>aktiv</translation>
    </message>
</context>
<context>
    <name>TFrmDeling</name>
    <message>
        <source>Boog</source>
        <translation>Bogen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
</context>
<context>
    <name>TFrmDiagnose</name>
    <message>
        <source>Stroom</source>
        <translation>Strom</translation>
    </message>
    <message>
        <source>Snelheid</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Handwiel</source>
        <translation>Handrad</translation>
    </message>
    <message>
        <source>VoedButt</source>
        <translation>V-Tasten</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Terug</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Y calibratie</source>
        <translation>Y Faktor</translation>
    </message>
    <message>
        <source>Steps per micron</source>
        <translation>Schritte pro µm</translation>
    </message>
    <message>
        <source>D calibratie</source>
        <translation>D Faktor</translation>
    </message>
    <message>
        <source>S calibratie</source>
        <translation>S Faktor</translation>
    </message>
    <message>
        <source>Opslaan</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Uren aan</source>
        <translation>Std. an</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Spindel</source>
        <translation>Spindel</translation>
    </message>
    <message>
        <source>Voeding</source>
        <translation>Vorschub</translation>
    </message>
    <message>
        <source>Alarmen</source>
        <translation>Alarme</translation>
    </message>
</context>
<context>
    <name>TFrmGatencirkel</name>
    <message>
        <source>Diameter</source>
        <translation>Durchm.</translation>
    </message>
    <message>
        <source>Midden X</source>
        <translation>Mitte X</translation>
    </message>
    <message>
        <source>Midden Y</source>
        <translation>Mitte Y</translation>
    </message>
    <message>
        <source>Hoek 1</source>
        <translation>Winkel 1</translation>
    </message>
    <message>
        <source>van</source>
        <translation>von</translation>
    </message>
</context>
<context>
    <name>TFrmTandwielen</name>
    <message>
        <source>van</source>
        <translation>von</translation>
    </message>
</context>
</TS>
