PlayerName="Mira"
LocationURL="Location_01_02.loc"
MusicVolume="43"
SoundVolume="63"
OPTIONS CHANGED: Fullscreen False-&gt;False, Sound volume 100-&gt;63, Music volume 40-&gt;43
EXIT GAME
