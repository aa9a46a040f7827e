#pragma once
// The modeless progress window of the windows that run long loops: a caption, one line of
// text and a smooth bar from 0 to 100, centred on the desktop when shown; a cancel button only
// where the caller asks for one. The caller keeps it drawn by handling pending events
// (processPendingEvents) between steps.
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace bvt {

class ProgressWindow final : public QWidget {
    Q_OBJECT
public:
    // owner: the window it belongs to (it stays above it); may be null.
    explicit ProgressWindow(QWidget *owner = nullptr);

    // Shows the window in the centre of the desktop, without taking the focus.
    void show();
    void hide() { QWidget::hide(); }
    // 0 to 100; values outside are clamped.
    void setPosition(int percent);
    int position() const;
    void setText(const QString &text);
    QString text() const;
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }

    QProgressBar *bar() const { return m_bar; }

    // Adds the button "Abbrechen" and the window's close button: pressing either emits
    // canceled() and hides the window.
    void setCancelable(bool on);
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void canceled();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cancel();

    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};

} // namespace bvt
