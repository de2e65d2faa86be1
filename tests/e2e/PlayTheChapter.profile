LocationURL="Location_02_01.loc"
<Tool OID="Screwdriver"/>
<Tool OID="OilCan"/>
: Location_01_01: DEACTIVATE
Location_02_01: DEACTIVATE
== loc\Location_01_01.loc ==
== loc\Location_01_02.loc ==
== loc\Location_02_01.loc ==
<DynProperty Name="FinaleState" Type="8" Value="Done"/>
<Item Level="10" Text="$#GOAL#The first chapter is complete.$" TimeLeft="-1"/>
