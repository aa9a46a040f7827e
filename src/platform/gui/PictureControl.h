#pragma once
// A picture that can act as a button: it shows one picture file and reports the mouse
// entering, leaving, pressing and clicking it. Every skinned control of the windows is one.
#include "platform/gui/PlainText.h"

#include <QKeySequence>
#include <QLabel>
#include <QString>

class QMouseEvent;
class QPainter;

namespace bvt {

class PictureControl final : public QLabel {
    Q_OBJECT
public:
    // A child of parent named name (the name is the control's key in the picture map).
    explicit PictureControl(QWidget *parent = nullptr, const QString &name = {});
    PictureControl(QWidget *parent, const QString &name, const QRect &geometry);

    // Shows the picture file; its extension selects the decoder (the designs use JPEG).
    // Throws FileError when the file is missing or cannot be decoded; the old picture then stays.
    void loadPicture(const QString &path);
    // The file of the picture shown; empty before the first load.
    QString picturePath() const { return m_picturePath; }

    // Centred: the picture sits in the middle of the control; otherwise at its top left corner.
    void setCentered(bool centered);
    bool centered() const { return m_centered; }
    // For a control that may be wider or narrower than its picture (a resizable column header):
    // the picture's right `pixels` stay at the right edge, the rest is drawn from the left, and a
    // wider control repeats the picture's last column before them.
    void setRightEdge(int pixels);

    // The hint shown while the mouse rests on the control.
    void setHint(const QString &text) { setToolTip(plainTip(text)); }
    QString hint() const { return toolTip(); }

    // setEnabled(false) makes a picture button ignore clicks and the mouse: no signal is emitted.
    // The picture is drawn unchanged (a disabled button shows its own "off" picture).

    // Makes the picture a button for the keyboard and assistive technology: it takes the focus by
    // Tab, shows a focus mark, Return, Enter and Space click it, and it reads out as a button named
    // name. key, when given, is added to the hint ("Neuer Charakter (Strg+N)").
    void makeButton(const QString &name, const QKeySequence &key = {});
    bool isButton() const { return m_button; }
    // The name a plain picture reads out with (role: graphic).
    void setPictureName(const QString &name) { setAccessibleName(name); }
    // Clicks the button as a mouse click would; nothing while it is disabled.
    void press();

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();
    // A left-button press and release both on the control.
    void clicked();
    // Any mouse button pressed on the control.
    void pressed(QMouseEvent *event);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_picturePath;
    bool m_centered = false;
    int m_rightEdge = 0;
    bool m_leftPressed = false;
    bool m_button = false;
};

// A key as German hints write it: "Strg+Umschalt+V".
QString germanKeyText(const QKeySequence &key);

// The focus mark of a picture button: a dashed frame of black and white, seen on every design.
void drawFocusMark(QPainter &painter, const QRect &area);

} // namespace bvt
