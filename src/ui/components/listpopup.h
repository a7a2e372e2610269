#pragma once

class QComboBox;

// Gives `box` a plain list as its drop-down, whose entry under the mouse (the list's current
// entry) is painted from the palette alone: the highlight colour behind the highlighted-text
// colour. A style may paint a list's selection from its theme instead and ignore those
// colours (Windows draws a pale tint, with the text in the entries' own colour), which on a
// white list leaves the entry under the mouse hard to tell, or to read.
void useReadableList(QComboBox &box);
