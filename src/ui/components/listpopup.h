#pragma once

class QComboBox;

// Gives `box` a plain list as its drop-down, whose entry under the mouse (the list's current
// entry) is painted from the palette alone: the highlight colour behind the highlighted-text
// colour. A style may paint a list's selection from its theme instead and ignore those
// colours: Windows' own style left the entry under the mouse as white as the list around
// it.
void useReadableList(QComboBox &box);
