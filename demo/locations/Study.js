// The study (Location_01_01): the first room of the demo. The cat on the cabinet comments on what
// the player does; the screwdriver behind the fender opens the cabinet. The tools bag stays open
// in the study until the cabinet is open.

function StudyLoad() {
  CatLine = 0;
  CabinetOpened = false;
  CurrentLocation.RegisterSpeechPosition("Cat", 712, 132, 1, "", "");
}

function StudyActivate() {
  CurrentLocation.PlayAnimation("CandleFlicker");
  if (CurrentLocation.VisitCount == 1)
    CurrentLocation.Say("Cat", "$#SPEECH#Mrrow. Another visitor in the master's study.$");
}

// Clicking the cat: it has a few things to say, then repeats the last one.
function CatClicked() {
  lines = [
    "$#SPEECH#The master kept his secrets in that cabinet. Screwed shut, like his mouth.$",
    "$#SPEECH#Something small and shiny always ends up behind the fender.$",
    "$#SPEECH#Three coins, and not one of them spent on fish.$"
  ];
  if (CabinetOpened)
    text = "$#SPEECH#Now the whole house will know what he hid. Purr.$";
  else
    text = lines[Math.min(CatLine, lines.length - 1)];
  CatLine++;
  CurrentLocation.Say("Cat", text);
}

// An empty hand on the cabinet: the door will not give.
function CabinetDoorClicked() {
  CurrentLocation.Say("Player", "$#SPEECH#The lock plate is held by four screws.$");
}

// The screwdriver used on the cabinet door (Sender: the screwdriver, Target: the door).
function OpenCabinet() {
  CabinetOpened = true;
  O.CabinetOpen.Visible = true;
  Target.Visible = false;
  Target.AllowMouse = false;
  GameScreen.ResetCursor(true);
  CurrentLocation.KeepToolsOpened = false;
  CurrentLocation.Say("Cat", "$#SPEECH#Well, well. You are handier than the last one.$");
}

// Every find taken: the goal sends the player on through the door.
function StudyAfterPick() {
  if (CurrentLocation.ItemsLeft == 0)
    CurrentLocation.GoalStack.SetExitGoal();
}
