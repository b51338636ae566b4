#pragma once
// Buttons that show only an icon are named for screen readers by their tool tip, the text a sighted
// user reads on them.
class QWidget;

// Every button with an icon under root whose caption is empty or its tool tip takes the tool tip as
// its accessible name, now and whenever the tool tip changes (the language texts come later).
void NameIconButtonsByToolTip(QWidget* root);
