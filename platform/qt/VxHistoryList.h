// The list of earlier lines under an input line (an editable combo box): the line owns the
// typing, the list is chosen from only by moving in it.
#pragma once

class QComboBox;

// The list opens on its first line when no line of it is current (the input line at rest).
// While the combo's list is open, a printable key closes it and goes into the input line;
// Enter chooses the line only when the person moved to it (arrows, Page keys, Home, End, the
// mouse) and so changed the line highlighted, otherwise it closes the list and nothing else;
// Esc closes it as before. The wheel over the input line, with the list closed, leaves the
// line as typed (it would put an earlier line there). Without this the list took the letters as its search and Enter
// chose, and ran, what it found; a key that left the highlight where it was (Up on the first
// line) or the pointer nudged within the highlighted line ran the line the list opened on.
void TypingGoesToTheLine(QComboBox *combo);
