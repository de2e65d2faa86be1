// The conservatory (Location_02_01): the glasshouse down the stairs from the hallway. The door on the
// left leads back (its click is the door object's own, ConservatoryDoor); the plant case on the
// right has rusted shut, and the oil can from the hallway frees its lid. The tools bag stays open
// here until the case is open.

function ConservatoryLoad() {
  PlantCaseOpened = false;
}

function ConservatoryActivate() {
  if (CurrentLocation.VisitCount == 1)
    CurrentLocation.Say("Player", "$#SPEECH#Warm and damp, and something has been growing wild in here.$");
}

// An empty hand on the plant case: the lid will not move.
function PlantCaseClicked() {
  CurrentLocation.Say("Player", "$#SPEECH#The lid is rusted fast. A drop of oil might free it.$");
}

// The oil can used on the plant case (Sender: the oil can, Target: the case).
function OpenPlantCase() {
  PlantCaseOpened = true;
  O.PlantCaseOpen.Visible = true;
  Target.Visible = false;
  Target.AllowMouse = false;
  GameScreen.ResetCursor(true);
  CurrentLocation.KeepToolsOpened = false;
  CurrentLocation.Say("Player", "$#SPEECH#The hinges give. Someone grew orchids in secret here.$");
}
