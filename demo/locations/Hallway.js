// The hallway (Location_01_02): the landing outside the study. The study's door on the left leads
// back and the stairs on the right go down to the conservatory; their clicks are the objects' own
// (HallwayDoor, HallwayStairs). The oil can under the console is the tool for the conservatory's
// plant case.

function HallwayLoad() {
}

function HallwayActivate() {
  if (CurrentLocation.VisitCount == 1)
    CurrentLocation.Say("Player", "$#SPEECH#A draughty landing. Someone left in a hurry.$");
}

// Every find taken: the goal sends the player on down the stairs.
function HallwayAfterPick() {
  if (CurrentLocation.ItemsLeft == 0)
    CurrentLocation.GoalStack.SetExitGoal();
}
