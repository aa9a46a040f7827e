#pragma once
// "Keine Treffer" over a list or grid whose filters and search let no row pass, in place of the
// one blank row (or the blank list) that would show otherwise.
#include <QLabel>

class QAbstractItemView;

namespace bvt {

class NoMatchesNote final : public QLabel {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Keine Treffer");

    // Lies over the view's visible area and follows its size; hidden until setShown(true).
    explicit NoMatchesNote(QAbstractItemView *view);
    void setShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_area;
};

} // namespace bvt
