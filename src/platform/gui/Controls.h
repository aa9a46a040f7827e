#pragma once
// Creating a window's plain controls: each has its name (the control name of the window tables)
// and its place within the window. Labels show their text as plain text: what they show often
// comes from outside (PlainText.h).
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <type_traits>

namespace bvt {

template <class Control>
Control *addControl(QWidget *window, const QString &name, const QRect &geometry)
{
    auto *control = new Control(window);
    control->setObjectName(name);
    control->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QLabel, Control>)
        control->setTextFormat(Qt::PlainText);
    return control;
}

// The name a control reads out with for assistive technology; the text field of an editable box
// reads out the same name.
void setControlName(QWidget *control, const QString &name);

} // namespace bvt
