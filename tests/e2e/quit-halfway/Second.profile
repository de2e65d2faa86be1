LocationURL="Location_02_01.loc"
: EXIT GAME
: Location_01_02: ACTIVATE
: Location_02_01: DEACTIVATE
<Tool OID="OilCan"/>
<DynProperty Name="FinaleState" Type="8" Value="Done"/>
<Item Level="10" Text="$#GOAL#The first chapter is complete.$" TimeLeft="-1"/>
