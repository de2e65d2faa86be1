/*
 * Marks itself ready to draw and runs exit handling each update.
 */
#include "UBlankScreen.h"

#include "UMainForm.h"

void TBlankScreen::UpdateTree(float Interval) {
    (void)Interval;
    FReadyToDraw = true;
    HandleAppClosing();
}
