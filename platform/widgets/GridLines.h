#pragma once
// The cells of a list in report view drawn as a grid: a thin line right of every cell and under every
// row. A text too long for a column that shares out the list's width wraps at words, and its row grows
// to hold it; a column sized to its contents keeps its texts on one line.
class QTreeView;

// Draws the list's cells so from now on; the line colour is the style's grid-line colour.
void ShowAsGrid(QTreeView* list);
