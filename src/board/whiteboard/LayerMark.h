#pragma once

// What is stored of one layer: its number in the stored rows (0 while it has none), how often it
// was found emptied since it was loaded or last saved, and the operation numbers at the ends of its
// two stacks when it was last loaded or saved (0 for an empty stack).
struct LayerMark
{
    int inkNumber = 0;
    int clearCount = 0;
    int undoLast = 0;
    int undoFirst = 0;
    int redoFirst = 0;
    int redoLast = 0;
};
