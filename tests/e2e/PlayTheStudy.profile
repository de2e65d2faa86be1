LocationURL="Location_01_02.loc"
<Tool OID="Screwdriver"/>
<Item OID="Umbrella"/>
== loc\Location_01_01.loc ==
<ItemsDistribution CurrentPageIndex="1">
== loc\Location_01_02.loc ==
