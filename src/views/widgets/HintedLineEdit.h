#pragma once

#include <QLineEdit>
#include <QString>

// A line edit that shows a hint while it is empty, drawn where and as Qt
// draws a placeholder (in the palette's placeholder colour). Qt hands a
// field's placeholder to a screen reader as the field's description, so a
// field named by what its placeholder says ("Search words" over "Search
// words...") would be read twice; the hint is only drawn.
class HintedLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit HintedLineEdit(QWidget* parent = nullptr);

    void setHint(const QString& hint);
    QString hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_hint;
};
