LocationURL="Location_01_02.loc"
: Location_01_02: DEACTIVATE
: EXIT GAME
<Tool OID="Screwdriver"/>
<Tool OID="OilCan"/>
== loc\Location_01_02.loc ==
