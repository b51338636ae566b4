/*
 * Maps style names to style sheets kept as Qt resources, for the whole application or for one
 * control. A name loses its spaces to find its resource, so "Tablet Light" is read from
 * :/styles/TabletLight.qss. The application's name is kept in a variable of this file, and each
 * control's name in a dynamic property of its own.
 */
#include "platform/widgets/Styles.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {
QString CurrentApplicationStyle;

QString ResourceName(const QString& styleName) {
    QString name = styleName;
    name.remove(' ');
    return ":/styles/" + name + ".qss";
}
} // namespace

QString StyleSheetOf(const QString& styleName) {
    if (styleName.isEmpty())
        return QString();
    QFile file(ResourceName(styleName));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool SetApplicationStyle(const QString& styleName) {
    if (!QFile::exists(ResourceName(styleName)))
        return false;
    qApp->setStyleSheet(StyleSheetOf(styleName));
    CurrentApplicationStyle = styleName;
    return true;
}

QString ApplicationStyleName() {
    return CurrentApplicationStyle;
}

void SetControlStyle(QWidget* control, const QString& styleName) {
    const bool known = !styleName.isEmpty() && QFile::exists(ResourceName(styleName));
    // An unknown name stores an empty property and clears the control's own sheet, so the control
    // falls back to the application's sheet.
    control->setProperty("StyleName", known ? styleName : QString());
    control->setStyleSheet(known ? StyleSheetOf(styleName) : QString());
}

QString ControlStyleName(const QWidget* control) {
    return control->property("StyleName").toString();
}
