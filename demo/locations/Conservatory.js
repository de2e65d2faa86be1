// The conservatory (Location_02_01): the glasshouse down the stairs from the hallway. The door on the
// left leads back (its click is the door object's own, ConservatoryDoor); the plant case on the
// right has rusted shut, and the oil can from the hallway frees its lid. The tools bag stays open
// here until the case is open. Once the case is open and every find is found, whichever comes
// last, the chapter ends with the finale (the location's complex animation "Finale").

function ConservatoryLoad() {
  PlantCaseOpened = false;
}

function ConservatoryActivate() {
  // The cat speaks from behind the glass, once the finale has shown it there.
  CurrentLocation.RegisterSpeechPosition("Cat", 398, 252, 1, "", "");
  if (CurrentLocation.VisitCount == 1)
    CurrentLocation.Say("Player", "$#SPEECH#Warm and damp, and something has been growing wild in here.$");
}

// Every frame: the finale starts as soon as both conditions hold. What the room saves (the opened
// case, the finds taken, FinaleState) decides, so a saved game resumes the same way.
function ConservatoryUpdate() {
  if (CurrentLocation.FinaleState == "Waiting" && O.PlantCaseOpen.Visible && CurrentLocation.ItemsLeft == 0)
    StartFinale();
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

// The finale, queued on the main channel, which holds the player's clicks on the room until it is
// done: a line, the scene (which waits for a click at its glow), then the chapter ends and the
// cat and the player have the last words. The player stays here; the game goes on being saved.
function StartFinale() {
  CurrentLocation.FinaleState = "Playing";
  var Main = CurrentLocation.FC.Channel("Main");
  CurrentLocation.Say("Player", "$#SPEECH#The moon is up, and something pale stirs among the ferns.$");
  Main.AddScript("CurrentLocation.FireEvent(\"Finale\")");
  Main.AddLocAnimation("Finale");
  Main.AddScript("FinishChapter()");
  CurrentLocation.Say("Cat", "$#SPEECH#Mrrow. So that is where the master hid his last letter.$");
  CurrentLocation.Say("Player", "$#SPEECH#Sealed with a T. The Tarrow affair is only beginning.$");
}

function FinishChapter() {
  CurrentLocation.FinaleState = "Done";
  CurrentLocation.GoalStack.SetGoal(10, "$#GOAL#The first chapter is complete.$");
}
