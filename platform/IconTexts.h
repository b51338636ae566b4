#pragma once
// Captions of an icon list wrapped at a width of their own: without one, the view wraps a caption at
// its icon's width, one word a line.
class QListView;

void WrapIconTexts(QListView* list, int textWidth);
