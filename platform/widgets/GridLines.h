#pragma once
// Grid lines for a list in report view: a thin line right of every cell and under every row.
class QTreeView;

// Draws the lines in the style's grid-line colour from now on.
void ShowGridLines(QTreeView* list);
