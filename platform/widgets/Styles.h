#pragma once
// Named styles as style sheets: "Windows10", "Light", "Tablet Light", "Sky", "Windows".
#include <QString>

class QWidget;

// The style sheet of a named style; empty for an unknown name.
QString StyleSheetOf(const QString& styleName);
// The application's style; an unknown name leaves it unchanged. False when unknown.
bool SetApplicationStyle(const QString& styleName);
QString ApplicationStyleName();
// A control's own style; an empty or unknown name gives the application style.
void SetControlStyle(QWidget* control, const QString& styleName);
QString ControlStyleName(const QWidget* control);
