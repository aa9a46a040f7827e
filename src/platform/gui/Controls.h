#pragma once
// Creating a window's plain controls: each has its name (the control name of the window tables)
// and its place within the window.
#include <QRect>
#include <QString>
#include <QWidget>

namespace bvt {

template <class Control>
Control *addControl(QWidget *window, const QString &name, const QRect &geometry)
{
    auto *control = new Control(window);
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

} // namespace bvt
