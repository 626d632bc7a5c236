#include "views/widgets/RowsByWord.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

RowsByWord::Rows RowsByWord::follow(const QList<QWidget*>& before, const QStringList& words,
                                    const std::function<QWidget*(const QString& word)>& make)
{
    Rows result;
    result.gone = before;
    for (const QString& word : words) {
        const auto same = std::find_if(result.gone.begin(), result.gone.end(),
                                       [&word](const QWidget* row) { return row->property("word") == word; });
        if (same != result.gone.end()) {
            result.rows << *same;
            result.gone.erase(same);
        } else {
            result.rows << make(word);
        }
    }
    return result;
}

void RowsByWord::keepPlace(const QList<QWidget*>& before, const Rows& now, QWidget* none)
{
    if (now.gone.isEmpty()) {
        return;
    }
    const QWidget* focus = now.gone.first()->window()->focusWidget();
    for (QWidget* row : now.gone) {
        if (!focus || (focus != row && !row->isAncestorOf(focus))) {
            continue;
        }
        const qsizetype place = std::min(before.indexOf(row), now.rows.size() - 1);
        QWidget* next = none;
        if (place >= 0) {
            QWidget* inPlace = now.rows.at(place);
            next = focus == row ? inPlace : inPlace->findChild<QWidget*>(focus->objectName());
        }
        if (next) {
            next->setFocus(Qt::OtherFocusReason);
        }
    }
}
