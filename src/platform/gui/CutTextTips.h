#pragma once
// A list or grid entry whose text does not fit its cell shows the whole text as a tooltip while
// the mouse rests on it; an entry that fits shows none.
#include <QObject>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace bvt {

class CutTextTips final : public QObject {
    Q_OBJECT
public:
    // Watches the view (and is owned by it).
    explicit CutTextTips(QAbstractItemView *view);

    // The whole text when the entry's text is cut in its cell, else the empty text.
    QString tipFor(const QModelIndex &index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QWidget *m_viewport;
};

} // namespace bvt
