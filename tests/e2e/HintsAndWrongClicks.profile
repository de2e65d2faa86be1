LocationURL="Location_02_01.loc"
: Location_01_01: Raven used to find object [none]
<Player HasLamp="True" LampStolenReported="True" OutOfHintsReported="True">
<Tool OID="Screwdriver"/>
<Tool OID="OilCan"/>
: Location_02_01: DEACTIVATE
<DynProperty Name="FinaleState" Type="8" Value="Done"/>
<Item Level="10" Text="$#GOAL#The first chapter is complete.$" TimeLeft="-1"/>
