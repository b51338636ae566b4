#pragma once
// Texts of the language files, the product settings, the databases and devices are shown as they
// are: a text that merely looks like markup never becomes bold, a picture or a link, and never makes
// the window read a file it names.
class QWidget;

// Every label under root shows its text as plain text from now on, whatever it is given later.
void ShowLabelsAsPlainText(QWidget* root);

// Tool tips of every widget show their text as plain text; installed once for the application.
void ShowToolTipsAsPlainText();
