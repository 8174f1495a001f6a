<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="nl">
<context>
    <name>Panel</name>
    <message>
        <source>Diagnose.    versie</source>
        <extracomment>title</extracomment>
        <translation>Diagnostics.    version</translation>
    </message>
    <message>
        <source>Besturing Kelvard</source>
        <extracomment>title</extracomment>
        <translation>Kelvard Control</translation>
    </message>
    <message>
        <source>Design</source>
        <extracomment>TbxError</extracomment>
        <translation>Design</translation>
    </message>
    <message>
        <source>Recall</source>
        <extracomment>ButtRecall</extracomment>
        <translation>Recall</translation>
    </message>
    <message>
        <source>Save</source>
        <extracomment>ButtSave</extracomment>
        <translation>Save</translation>
    </message>
    <message>
        <source>Koeling</source>
        <extracomment>GroupBox2</extracomment>
        <translation>Coolant</translation>
    </message>
    <message>
        <source>Uit</source>
        <extracomment>ButtKoelMode</extracomment>
        <translation>Off</translation>
    </message>
    <message>
        <source>L</source>
        <extracomment>ButtKoelDebiet</extracomment>
        <translation>L</translation>
    </message>
    <message>
        <source>Voeding   mm/min</source>
        <extracomment>GroupBox4</extracomment>
        <translation>Feed   mm/min</translation>
    </message>
    <message>
        <source>Wiel</source>
        <extracomment>ButtVoedingMode</extracomment>
        <translation>Jog</translation>
    </message>
    <message>
        <source>Spindel</source>
        <extracomment>GroupBox3</extracomment>
        <translation>Spindle</translation>
    </message>
    <message>
        <source> Rem</source>
        <extracomment>ButtSpindelBrake</extracomment>
        <translation> Brake</translation>
    </message>
    <message>
        <source>Diagnose</source>
        <extracomment>title</extracomment>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Tandwiel Frezen</source>
        <extracomment>title</extracomment>
        <translation>Gear Cutting</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>ButtExit ButtGatExit</extracomment>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Gatencirkel</source>
        <extracomment>title</extracomment>
        <translation>Hole Circle</translation>
    </message>
    <message>
        <source>Stap X</source>
        <extracomment>ButtGatStap</extracomment>
        <translation>Step X</translation>
    </message>
    <message>
        <source>Deling</source>
        <extracomment>title</extracomment>
        <translation>Division</translation>
    </message>
    <message>
        <source>Klaar</source>
        <extracomment>ButtBoogKlaar</extracomment>
        <translation>Done</translation>
    </message>
    <message>
        <source>Auto</source>
        <extracomment>ButtKoelMode</extracomment>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Aan</source>
        <extracomment>ButtKoelMode</extracomment>
        <translation>On</translation>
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
        <translation>By hand</translation>
    </message>
    <message>
        <source>Ok</source>
        <extracomment>TbxError</extracomment>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Nood STOP is ingedrukt</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Emergency stop pressed</translation>
    </message>
    <message>
        <source>Schakel Drive Power in</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Switch on drive power</translation>
    </message>
    <message>
        <source>Aantal tanden opgeven</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Enter number of teeth</translation>
    </message>
    <message>
        <source>Fout in X-liniaal</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Fault in X scale</translation>
    </message>
    <message>
        <source>Fout in Z-liniaal</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Fault in Z scale</translation>
    </message>
    <message>
        <source>Geen communicatie met Linialen</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>No communication with scales</translation>
    </message>
    <message>
        <source>Overstroom X</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Overcurrent X</translation>
    </message>
    <message>
        <source>Overstroom Z</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Overcurrent Z</translation>
    </message>
    <message>
        <source>Overstroom KoelPomp</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Overcurrent coolant pump</translation>
    </message>
    <message>
        <source>Fake Mode</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Fake Mode</translation>
    </message>
    <message>
        <source>Geen Communicatie met Machine</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>No communication with machine</translation>
    </message>
    <message>
        <source>Onbekende fout</source>
        <extracomment>TbxError LbxAlarmen</extracomment>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Aantal gaten opgeven</source>
        <extracomment>TbxError</extracomment>
        <translation>Enter number of holes</translation>
    </message>
    <message>
        <source>Diameter opgeven</source>
        <extracomment>TbxError</extracomment>
        <translation>Enter diameter</translation>
    </message>
    <message>
        <source>Gat buiten bereik</source>
        <extracomment>TbxError</extracomment>
        <translation>Hole out of range</translation>
    </message>
    <message>
        <source>Boog buiten bereik</source>
        <extracomment>TbxError</extracomment>
        <translation>Arc out of range</translation>
    </message>
    <message>
        <source>Stap Y</source>
        <extracomment>ButtGatStap</extracomment>
        <translation>Step Y</translation>
    </message>
    <message>
        <source>actief</source>
        <extracomment>LbxAlarmen</extracomment>
        <translation>active</translation>
    </message>
</context>
<context>
    <name>TFrmDeling</name>
    <message>
        <source>Boog</source>
        <translation>Arc</translation>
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
        <translation>Current</translation>
    </message>
    <message>
        <source>Snelheid</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Handwiel</source>
        <translation>Wheel</translation>
    </message>
    <message>
        <source>VoedButt</source>
        <translation>FeedKeys</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Terug</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Y calibratie</source>
        <translation>Y factor</translation>
    </message>
    <message>
        <source>Steps per micron</source>
        <translation>Steps per micron</translation>
    </message>
    <message>
        <source>D calibratie</source>
        <translation>D factor</translation>
    </message>
    <message>
        <source>S calibratie</source>
        <translation>S factor</translation>
    </message>
    <message>
        <source>Opslaan</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Uren aan</source>
        <translation>Hours on</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Spindel</source>
        <translation>Spindle</translation>
    </message>
    <message>
        <source>Voeding</source>
        <translation>Feed</translation>
    </message>
    <message>
        <source>Alarmen</source>
        <translation>Alarms</translation>
    </message>
</context>
<context>
    <name>TFrmGatencirkel</name>
    <message>
        <source>Diameter</source>
        <translation>Diameter</translation>
    </message>
    <message>
        <source>Midden X</source>
        <translation>Centre X</translation>
    </message>
    <message>
        <source>Midden Y</source>
        <translation>Centre Y</translation>
    </message>
    <message>
        <source>Hoek 1</source>
        <translation>Angle 1</translation>
    </message>
    <message>
        <source>van</source>
        <translation>of</translation>
    </message>
</context>
<context>
    <name>TFrmTandwielen</name>
    <message>
        <source>van</source>
        <translation>of</translation>
    </message>
</context>
</TS>
