// The hallway (Location_01_02): the landing outside the study. The study's door on the left leads
// back; its click is the door object's own (HallwayDoor).

function HallwayLoad() {
}

function HallwayActivate() {
  if (CurrentLocation.VisitCount == 1)
    CurrentLocation.Say("Player", "$#SPEECH#A draughty landing. Someone left in a hurry.$");
}
