// How a screen reader reads the Options dialog's drop-down lists: by the name their label gives
// them, with the current item as their text. Qt's own interface lists the items as children,
// and Orca then finds no value for a closed list.
#pragma once

void InstallListAccessible();
